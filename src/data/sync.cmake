# The synchronisation pass between the in-memory library and the server.
target_sources(velmo_core PRIVATE
  sync_service.h sync_service.cpp
)
