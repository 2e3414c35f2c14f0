# The session refresh of AppSettings and the OAuth sign-in coordinator, against the scriptable HTTP server.
velmo_add_test(tst_session SOURCES tst_session.cpp)
velmo_add_test(tst_oauth_coordinator SOURCES tst_oauth_coordinator.cpp)
