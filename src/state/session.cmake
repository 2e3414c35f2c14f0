# The session operations of AppSettings and the OAuth sign-in coordinator of the application root.
target_sources(velmo_core PRIVATE
  settings_session.cpp
  oauth_coordinator.h oauth_coordinator.cpp
)
