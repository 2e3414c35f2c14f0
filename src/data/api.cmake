# Server access: the article-API client, the account-API client and the OAuth PKCE pieces.
target_sources(velmo_core PRIVATE
  api_client.h api_client.cpp
  auth_api.h auth_api.cpp
  oauth_pkce.h oauth_pkce.cpp
)

# The server address used when none is stored: the local Velmo server by default.
set(VELMO_DEFAULT_SERVER_URL "http://127.0.0.1:8765" CACHE STRING "Server address used when none is stored")
set_source_files_properties(auth_api.cpp TARGET_DIRECTORY velmo_core
  PROPERTIES COMPILE_DEFINITIONS "VELMO_DEFAULT_SERVER_URL=\"${VELMO_DEFAULT_SERVER_URL}\"")
