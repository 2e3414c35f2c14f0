#pragma once

// Finding a text in the whole of an article: every block with text (body, headings, lists,
// captions, code, footnotes, references), whether or not a view shows it. Matching folds case and
// accents as the shelf does (foldText); a match lies inside one block, and matches in a block do
// not overlap. The folded texts are made once per content, on the first search.

#include "reading/content.h"

#include <QList>
#include <QString>

#include <memory>

namespace velmo {

// [start, end) of block `block`'s text, in UTF-16 code units of the text as shown.
struct FoundMatch
{
    qint64 block = 0;
    qint64 start = 0;
    qint64 end = 0;

    friend bool operator==(const FoundMatch &, const FoundMatch &) = default;
};

class ArticleFinder
{
public:
    explicit ArticleFinder(std::shared_ptr<const ArticleContent> content = nullptr);

    [[nodiscard]] const ArticleContent *content() const { return m_content.get(); }
    // Every match of `query` in reading order; none for an empty query.
    [[nodiscard]] QList<FoundMatch> find(const QString &query) const;

private:
    // A block's folded text; where folding changed a character's length, the original range of
    // every folded unit (empty when every unit folds to one).
    struct Folded
    {
        QString text;
        QList<qint32> starts;
        QList<qint32> ends;
    };
    void fold() const;

    std::shared_ptr<const ArticleContent> m_content;
    mutable QList<Folded> m_folded;
    mutable bool m_foldedReady = false;
};

} // namespace velmo
