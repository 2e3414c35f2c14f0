# SHA-256 of PDFs, which tells a file already in the library.
target_sources(velmo_core PRIVATE
  file_digest.h file_digest.cpp
)
