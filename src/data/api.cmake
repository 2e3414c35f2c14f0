# Server access: the article-API client, the account-API client and the OAuth PKCE pieces.
target_sources(velmo_core PRIVATE
  api_client.h api_client.cpp
)
