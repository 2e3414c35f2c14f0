velmo_add_test(tst_settings SOURCES tst_settings.cpp)
