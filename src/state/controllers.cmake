# The library and annotations controllers: the change notifiers that own the in-memory library.
target_sources(velmo_core PRIVATE
  library_controller.h library_controller.cpp
  annotations_controller.h annotations_controller.cpp
)
# The full-text index of the library and the indexer that keeps it in step with the controllers.
target_sources(velmo_core PRIVATE
  library_index.h library_index.cpp
  library_indexer.h library_indexer.cpp
)
