/*
 * Runs the owning screen's commands for the article ids QML passes: a command that is unset ends
 * the call before the lookup, and an id without an article ends it silently after.
 */
#include "article_actions.h"

#include "shelf_format.h"

namespace velmo {

ArticleActions::ArticleActions(Lookup lookup, QObject *parent)
    : QObject(parent)
    , m_lookup(std::move(lookup))
{ }

void ArticleActions::run(const Command &command, const QString &id) const
{
    if (!command)
        return;
    if (const LocalArticlePtr article = m_lookup(id))
        command(article);
}

void ArticleActions::setReadingState(const QString &id, const QString &state) const
{
    // The key is resolved before the lookup.
    const std::optional<ReadingState> chosen = shelf::stateFromKey(state);
    if (!setReadingStateCommand || !chosen)
        return;
    if (const LocalArticlePtr article = m_lookup(id))
        setReadingStateCommand(article, *chosen);
}

} // namespace velmo
