#pragma once

// The shelf filter (text, reading state, source, topic), the picker options built from a list of
// articles, and the accent and case folding used for matching and ordering.

#include "data/local_library.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmo {

// Lower-cases with full Unicode rules, then folds the 24 accented Latin letters of Portuguese and
// Spanish to their base letter, code unit by code unit (combining marks are kept).
[[nodiscard]] QString foldText(const QString &text);

// A change to one optional field: not given (keep), given as none (clear), or given a value.
template <typename T>
class Update
{
public:
    Update() = default;
    Update(std::nullopt_t)
        : m_given(true)
    {
    }
    Update(T value)
        : m_given(true)
        , m_value(std::move(value))
    {
    }
    [[nodiscard]] std::optional<T> applyTo(const std::optional<T> &current) const
    {
        return m_given ? m_value : current;
    }

private:
    bool m_given = false;
    std::optional<T> m_value;
};

// A publisher filter, a journal filter (the journal decides alone), or, with neither, "no journal":
// the articles without a journal and without a publisher.
struct SourceFilter
{
    std::optional<QString> publisher;
    std::optional<QString> journal;

    [[nodiscard]] bool matches(const Article &article) const;
    // The journal, else the publisher, else "No journal" in the given language ("en" or "pt").
    [[nodiscard]] QString label(const QString &languageCode) const;
    friend bool operator==(const SourceFilter &, const SourceFilter &) = default;
};

struct ShelfQuery
{
    QString text;
    std::optional<ReadingState> state;
    std::optional<SourceFilter> source;
    std::optional<QString> topic;

    struct Changes
    {
        std::optional<QString> text; // not given or none keeps the text
        Update<ReadingState> state;
        Update<SourceFilter> source;
        Update<QString> topic;
    };
    [[nodiscard]] ShelfQuery copyWith(const Changes &changes = {}) const;

    friend bool operator==(const ShelfQuery &, const ShelfQuery &) = default;
};

// The query every shelf starts from: no text, no filter.
inline const ShelfQuery initialShelfQuery{};

struct TopicOption
{
    qsizetype count = 0;
    QString topic;
    friend bool operator==(const TopicOption &, const TopicOption &) = default;
};

// Publisher set, journal set, or neither (the no-journal bucket). An article counts under its
// publisher and under its journal, in the no-journal bucket only when it has neither.
struct SourceOption
{
    qsizetype count = 0;
    std::optional<QString> journal;
    std::optional<QString> publisher;
    friend bool operator==(const SourceOption &, const SourceOption &) = default;
};

// True when the article passes the text, source and topic tests of the query.
[[nodiscard]] bool matchesExceptState(const LocalArticle &article, const ShelfQuery &query);
// The articles that pass the query, in input order.
[[nodiscard]] QList<LocalArticlePtr> applyShelf(const QList<LocalArticlePtr> &articles, const ShelfQuery &query);
[[nodiscard]] QList<TopicOption> topicOptions(const QList<LocalArticlePtr> &articles);
[[nodiscard]] QList<SourceOption> sourceOptions(const QList<LocalArticlePtr> &articles);

} // namespace velmo
