# Scrolling surfaces: the navigation keys' rules (each screen's test scrolls it with real input).
velmo_add_test(tst_scroll_keys SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_scroll_keys.cpp LIBS velmo_ui)
