/*
 * Fills a LocalLibrary in memory from the loop index and one random generator with a fixed seed,
 * so each run measures the same data. phrase draws the words, cslRecord builds a bibliographic
 * record from them, and generateLibrary uses both. The generator is passed by reference through
 * all of them, so adding or reordering a draw changes the text generated after it. Articles have
 * to be in place before the excerpts, which look theirs up by id.
 */
#pragma once

// The generated library the benchmarks share: 10,000 ready articles (each with a CSL record of
// about 1 KB, topics, progress and a reading mark) and 50,000 annotations.

#include "data/local_library.h"

#include <QStringList>

#include <random>

namespace velmo::bench {

// The accented words put multi-byte UTF-8 into the generated text, which is why phrase decodes
// with fromUtf8.
inline const char *const words[] = {"learning", "deep", "análise", "networks", "ação", "reading", "theory", "model",
    "café", "systems", "data", "review", "ética", "language", "graph", "neural"};

// Takes one draw per word, so words may repeat; a count of 0 gives an empty string and leaves the
// generator untouched.
inline QString phrase(std::mt19937 &rng, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QString::fromUtf8(words[rng() % std::size(words)]);
    return parts.join(QLatin1Char(' '));
}

inline Json cslRecord(std::mt19937 &rng, const QString &title, int i)
{
    Json authors = Json::array();
    for (int a = 0; a < 4; ++a)
        authors.push_back({{"family", json::toStd(phrase(rng, 1))}, {"given", json::toStd(phrase(rng, 1))}});
    // The date is nested as [[year, month]]: i = 37 gives [[1992, 2]]. The 60-word abstract makes
    // up most of the record's size.
    return Json{{"type", "article-journal"}, {"title", json::toStd(title)}, {"author", authors},
        {"issued", {{"date-parts", Json::array({Json::array({1990 + i % 35, 1 + i % 12})})}}},
        {"container-title", json::toStd(phrase(rng, 3))}, {"publisher", json::toStd(phrase(rng, 2))},
        {"DOI", "10.1234/velmo." + std::to_string(i)}, {"abstract", json::toStd(phrase(rng, 60))}, {"page", "101-120"},
        {"volume", std::to_string(i % 80)}};
}

inline LocalLibrary generateLibrary()
{
    std::mt19937 rng(42);
    LocalLibrary library;
    for (int i = 0; i < 10000; ++i) {
        Article a;
        a.id = QStringLiteral("article-%1").arg(i);
        a.filename = QStringLiteral("paper-%1.pdf").arg(i);
        a.title = phrase(rng, 6);
        a.status = ArticleStatus::ready;
        a.createdAt = 1700000000000 + i;
        a.convertedAt = a.createdAt + 10;
        // Article 3 has only a publisher, article 5 only a journal, and article 15 has neither.
        a.publisher = i % 5 ? std::optional<QString>(QStringLiteral("Publisher %1").arg(i % 40)) : std::nullopt;
        a.journal = i % 3 ? std::optional<QString>(QStringLiteral("Journal %1").arg(i % 120)) : std::nullopt;
        a.topics = {phrase(rng, 1), phrase(rng, 2), QStringLiteral("topic %1").arg(i % 50)};
        a.csl = SharedJson(cslRecord(rng, *a.title, i));
        a.cslIncomplete = false;
        auto entry = std::make_shared<LocalArticle>(a);
        entry->progress = Progress{i % 300, i % 1000, (i % 100) / 100.0, a.createdAt + 100};
        entry->mark = ReadingMark{ReadingStates::all[i % 5], a.createdAt + 200, i % 2 == 0};
        entry->downloadedConvertedAt = a.convertedAt;
        library.addArticle(entry);
    }
    const Anchor anchor{3, 10, 4, 25};
    for (int i = 0; i < 4000; ++i) {
        const QString id = QStringLiteral("work-%1").arg(i);
        library.works.insert(id, Work{id, phrase(rng, 3), CitationStyles::all[i % 3], 1, false});
    }
    for (int i = 0; i < 1000; ++i) {
        const QString id = QStringLiteral("collection-%1").arg(i);
        QStringList ids;
        // Collection 0 holds articles 0 to 19 and collection 1 holds 7 to 26, so neighbours share
        // 13. The last one ends at article 7012.
        for (int k = 0; k < 20; ++k)
            ids << QStringLiteral("article-%1").arg((i * 7 + k) % 10000);
        library.collections.insert(
            id, Collection{id, phrase(rng, 2), CollectionColors::all[i % 6], std::nullopt, ids, 1, 2, false});
    }
    // Articles 0 to 4999 get three highlights each, the others two.
    for (int i = 0; i < 25000; ++i) {
        const QString id = QStringLiteral("highlight-%1").arg(i);
        library.highlights.insert(
            id, Highlight{id, QStringLiteral("article-%1").arg(i % 10000), anchor, phrase(rng, 12), 1, 2, false});
    }
    for (int i = 0; i < 20000; ++i) {
        const QString id = QStringLiteral("excerpt-%1").arg(i);
        // The result is dereferenced unchecked; the modulo keeps the id among the 10,000 added
        // above.
        const LocalArticle &source = **library.articles.find(QStringLiteral("article-%1").arg(i % 10000));
        Json snapshot{{"title", json::toStd(source.meta.displayTitle())}, {"csl", source.meta.csl.get()}};
        library.excerpts.insert(id,
            Excerpt{id, QStringLiteral("work-%1").arg(i % 4000), source.meta.id, anchor, phrase(rng, 30),
                phrase(rng, 8), SharedJson(std::move(snapshot)), 1, 2, false});
    }
    for (int i = 0; i < 200; ++i)
        library.dirtyAnnotations.insert(QStringLiteral("highlight:highlight-%1").arg(i));
    library.annotationsRev = 1234;
    return library;
}

} // namespace velmo::bench
