#pragma once

// Where an excerpt's citation comes from: the bibliographic record and title of its article while
// the article is in the library, else the record and title the excerpt saved when it was made.

#include "data/annotations.h"
#include "data/json.h"

#include <QString>

namespace velmo {

class LibraryController;

struct ExcerptSource
{
    Json record;   // CSL-JSON, null when there is none
    QString title; // "" when neither the article nor the excerpt has one
    bool inLibrary = false;
};

[[nodiscard]] ExcerptSource excerptSource(const Excerpt &excerpt, const LibraryController *library);

} // namespace velmo
