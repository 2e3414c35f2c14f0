/*
 * Filters a list of local articles by title text, source, topic and reading state, and builds the
 * topic and source choices with their counts. Title text and search text both go through the same
 * folding, so case and the listed accents do not affect a match. The list filter and the
 * single-article test share their helpers, so they agree on everything except state, which only
 * the list filter checks. Nothing here keeps state between calls.
 */
#include "state/shelf_query.h"

#include "l10n/labels.h"

#include <QHash>

#include <algorithm>

namespace velmo {

namespace {

// Expects a lower-cased unit: capitals have no case here, so foldText must lower first. Units not
// listed come back unchanged.
char16_t foldUnit(char16_t c)
{
    switch (c) {
    case u'á': case u'à': case u'â': case u'ã': case u'ä':
        return u'a';
    case u'é': case u'è': case u'ê': case u'ë':
        return u'e';
    case u'í': case u'ì': case u'î': case u'ï':
        return u'i';
    case u'ó': case u'ò': case u'ô': case u'õ': case u'ö':
        return u'o';
    case u'ú': case u'ù': case u'û': case u'ü':
        return u'u';
    case u'ç':
        return u'c';
    case u'ñ':
        return u'n';
    default:
        return c;
    }
}

// Matching with an already folded, trimmed, non-empty needle.
bool titleContains(const Article &article, const QString &foldedNeedle)
{
    return foldText(article.displayTitle()).contains(foldedNeedle);
}

// The source and topic conditions shared by applyShelf and matchesExceptState; an unset one lets
// the article through.
bool passesRest(const LocalArticle &article, const ShelfQuery &query)
{
    if (query.source && !query.source->matches(article.meta))
        return false;
    if (query.topic && !article.meta.topics.contains(*query.topic))
        return false;
    return true;
}

} // namespace

// Folds in two steps, lowering and then replacing accented units one for one: "São" becomes "são",
// then "sao".
QString foldText(const QString &text)
{
    QString folded = text.toLower();
    // The non-const data() detaches, so writing through the pointer leaves the caller's text alone
    // even if toLower returned a shared copy.
    char16_t *units = reinterpret_cast<char16_t *>(folded.data());
    for (qsizetype i = 0, n = folded.size(); i < n; ++i) {
        // Every unit foldUnit changes lies above this bound, so ASCII skips the call.
        if (units[i] >= 0xC0)
            units[i] = foldUnit(units[i]);
    }
    return folded;
}

// The journal takes precedence: when it is set, the publisher is not looked at. With neither set,
// the filter selects articles that have neither.
bool SourceFilter::matches(const Article &article) const
{
    if (journal)
        return article.journal == journal;
    if (publisher)
        return article.publisher == publisher;
    return !article.publisher && !article.journal; // what the shelf shows as "No journal"
}

// Tests the fields in the same order as matches, so the label names the field that actually
// filters.
QString SourceFilter::label(const QString &languageCode) const
{
    if (journal)
        return *journal;
    if (publisher)
        return *publisher;
    return noJournalLabel(languageCode);
}

// Text is replaced only when given; the other three fields each combine their change with the
// current value through applyTo.
ShelfQuery ShelfQuery::copyWith(const Changes &changes) const
{
    ShelfQuery next = *this;
    if (changes.text)
        next.text = *changes.text;
    next.state = changes.state.applyTo(state);
    next.source = changes.source.applyTo(source);
    next.topic = changes.topic.applyTo(topic);
    return next;
}

bool matchesExceptState(const LocalArticle &article, const ShelfQuery &query)
{
    const QString needle = foldText(query.text.trimmed());
    if (!needle.isEmpty() && !titleContains(article.meta, needle))
        return false;
    return passesRest(article, query);
}

// Keeps the input order. Entries must be non-null, since each is dereferenced.
QList<LocalArticlePtr> applyShelf(const QList<LocalArticlePtr> &articles, const ShelfQuery &query)
{
    const QString needle = foldText(query.text.trimmed()); // folded once for the whole list
    QList<LocalArticlePtr> out;
    for (const LocalArticlePtr &entry : articles) {
        if (!needle.isEmpty() && !titleContains(entry->meta, needle))
            continue;
        if (!passesRest(*entry, query))
            continue;
        if (query.state && entry->currentState() != *query.state)
            continue;
        out.append(entry);
    }
    return out;
}

// A topic listed by three articles sorts before one listed by two; equal counts go by name. That
// tie-break matters because QHash iterates in no fixed order.
QList<TopicOption> topicOptions(const QList<LocalArticlePtr> &articles)
{
    QHash<QString, qsizetype> counts;
    counts.reserve(articles.size());
    for (const LocalArticlePtr &entry : articles) {
        for (const QString &topic : entry->meta.topics)
            ++counts[topic];
    }
    QList<TopicOption> options;
    options.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        options.append({it.value(), it.key()});
    std::sort(options.begin(), options.end(), [](const TopicOption &a, const TopicOption &b) {
        if (a.count != b.count)
            return a.count > b.count;
        return a.topic < b.topic; // code-unit order
    });
    return options;
}

// An article with both a publisher and a journal adds one to each, so the counts can sum to more
// than the number of articles. Publishers come first, then journals, then the entry for articles
// with neither, present only when there are some.
QList<SourceOption> sourceOptions(const QList<LocalArticlePtr> &articles)
{
    QHash<QString, qsizetype> publishers;
    QHash<QString, qsizetype> journals;
    qsizetype noJournal = 0;
    for (const LocalArticlePtr &entry : articles) {
        // Counted under every source its row shows (shelf::sourceLabel): an article with only a
        // journal, as conversion finds it in a PDF's header, counts under that journal.
        const Article &meta = entry->meta;
        if (!meta.publisher && !meta.journal) {
            ++noJournal;
            continue;
        }
        if (meta.publisher)
            ++publishers[*meta.publisher];
        if (meta.journal)
            ++journals[*meta.journal];
    }
    auto sortedNames = [](const QHash<QString, qsizetype> &counts) {
        QList<std::pair<QString, QString>> names; // (lower-cased, name)
        names.reserve(counts.size());
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            names.append({it.key().toLower(), it.key()});
        std::sort(names.begin(), names.end()); // ties on the lower-cased form fall back to the name
        return names;
    };
    QList<SourceOption> options;
    for (const auto &[lower, name] : sortedNames(publishers))
        options.append({publishers.value(name), std::nullopt, name});
    for (const auto &[lower, name] : sortedNames(journals))
        options.append({journals.value(name), name, std::nullopt});
    if (noJournal > 0)
        options.append({noJournal, std::nullopt, std::nullopt});
    return options;
}

} // namespace velmo
