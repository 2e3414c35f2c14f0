#pragma once

// Removal of a deleted article's files: now, or, when some cannot be removed, again at each
// maintenance until they are gone.

#include "storage/storage.h"

#include <QSet>
#include <QString>

namespace velmo::server {

class FileRemovals
{
public:
    explicit FileRemovals(ArticleFiles &files);

    // Removes the article's files now; false when some remain (they are tried again by retry()).
    bool remove(const QString &articleId);
    void retry();
    [[nodiscard]] qsizetype pending() const { return m_pending.size(); }

private:
    ArticleFiles &m_files;
    QSet<QString> m_pending;
};

} // namespace velmo::server
