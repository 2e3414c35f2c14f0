/*
 * Stamps one generation number into the titles, the csl data, the single work and annotationsRev,
 * so a mix of two saves shows as differing numbers.
 */
#pragma once

// A deterministic library for a generation number, so a reader can tell which save it sees.

#include "data/local_library.h"

namespace velmo::test {

inline LocalLibrary sampleLibrary(int generation)
{
    LocalLibrary library;
    // The size changes from one generation to the next: 300 articles for 0, 540 for 6, and back to
    // 300 for 7.
    const int count = 300 + (generation % 7) * 40;
    for (int i = 0; i < count; ++i) {
        Article a;
        a.id = QStringLiteral("article-%1").arg(i);
        a.filename = QStringLiteral("paper %1.pdf").arg(i);
        a.title = QStringLiteral("Gen %1 title %2 — análise").arg(generation).arg(i);
        a.status = ArticleStatus::ready;
        a.createdAt = i;
        a.topics = {QStringLiteral("topic %1").arg(i % 9)};
        a.csl = SharedJson(Json{{"title", "T"}, {"generation", generation}});
        library.addArticle(std::make_shared<LocalArticle>(a));
    }
    library.works.insert("w", Work{"w", QStringLiteral("gen-%1").arg(generation), CitationStyle::apa, generation, false});
    library.annotationsRev = generation;
    return library;
}

} // namespace velmo::test
