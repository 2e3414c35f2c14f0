# The sync pass against an in-memory Velmo server (fake_velmo.h) over real HTTP.
velmo_add_test(tst_sync_service SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sync_service.cpp)
velmo_add_test(tst_sync_faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sync_faults.cpp)
