# The library and annotations controllers: the change notifiers that own the in-memory library.
target_sources(velmo_core PRIVATE
  library_controller.h library_controller.cpp
  annotations_controller.h annotations_controller.cpp
)
