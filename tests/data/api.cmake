# Article-API and account-API clients, OAuth PKCE pieces; against the scriptable HTTP server.
velmo_add_test(tst_api_client SOURCES tst_api_client.cpp)
velmo_add_test(tst_auth_api SOURCES tst_auth_api.cpp)
velmo_add_test(tst_oauth_pkce SOURCES tst_oauth_pkce.cpp)
