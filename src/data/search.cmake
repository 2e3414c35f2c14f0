#Search over scholarly sources : the page and result records, the byline and the result key.
target_sources(velmo_core PRIVATE search.h search.cpp)
