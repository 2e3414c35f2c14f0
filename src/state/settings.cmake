target_sources(velmo_core PRIVATE
  settings.h settings.cpp
)
