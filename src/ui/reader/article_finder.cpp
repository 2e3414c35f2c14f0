/*
 * Folds the query and looks for it in folded copies of the block texts, then turns each hit back
 * into offsets of the original text. The first search with a usable query fills the mutable cache
 * through fold, and later searches reuse it.
 */
#include "article_finder.h"

#include "state/shelf_query.h"

namespace velmo {

ArticleFinder::ArticleFinder(std::shared_ptr<const ArticleContent> content)
    : m_content(std::move(content))
{ }

void ArticleFinder::fold() const
{
    m_foldedReady = true;
    if (!m_content)
        return;
    m_folded.reserve(m_content->blocks.size());
    for (const Block &block : m_content->blocks) {
        Folded folded;
        // A media block still gets an entry, with empty text, so an index in m_folded is also the
        // block's index in the content.
        const QString text = block.isMedia() ? QString() : block.textOrEmpty();
        folded.text = foldText(text);
        if (folded.text.size() != text.size()) {
            // Rare (a few capitals lower-case to two units): fold character by character.
            folded.text.clear();
            for (qsizetype i = 0; i < text.size();) {
                const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
                const QString one = foldText(text.mid(i, width));
                folded.text += one;
                // Every folded unit keeps its character's whole range: one at offset 3 that folds
                // to two units adds 3, 3 to starts and 4, 4 to ends.
                for (qsizetype k = 0; k < one.size(); ++k) {
                    folded.starts.append(qint32(i));
                    folded.ends.append(qint32(i + width));
                }
                i += width;
            }
        }
        m_folded.append(std::move(folded));
    }
}

QList<FoundMatch> ArticleFinder::find(const QString &query) const
{
    QList<FoundMatch> matches;
    const QString needle = foldText(query);
    // An empty needle must stop here: the search below advances by the needle's size and would
    // never move on.
    if (needle.isEmpty() || !m_content)
        return matches;
    if (!m_foldedReady)
        fold();
    for (qsizetype b = 0; b < m_folded.size(); ++b) {
        const Folded &folded = m_folded.at(b);
        for (qsizetype at = folded.text.indexOf(needle); at >= 0;
             at = folded.text.indexOf(needle, at + needle.size())) {
            const qsizetype last = at + needle.size();
            if (folded.starts.isEmpty())
                matches.append(FoundMatch{b, at, last});
            else
                matches.append(FoundMatch{b, folded.starts.at(at), folded.ends.at(last - 1)});
        }
    }
    return matches;
}

} // namespace velmo
