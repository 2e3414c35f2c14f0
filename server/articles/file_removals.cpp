/*
 * Deletes articles' files, trying twice in a row, and keeps the ids that still failed in memory
 * until retry() passes them through remove() again.
 */
#include "articles/file_removals.h"

#include <QtGlobal>

#include <utility>

namespace velmo::server {

FileRemovals::FileRemovals(ArticleFiles &files)
    : m_files(files)
{
}

bool FileRemovals::remove(const QString &articleId)
{
    // A second try catches files that a conversion finished writing meanwhile.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (m_files.removeArticle(articleId)) {
                // An earlier failed call may have left the id here.
                m_pending.remove(articleId);
                return true;
            }
        } catch (const std::exception &e) {
            qWarning("velmo-server: %s", e.what());
        }
    }
    qWarning("velmo-server: files of the deleted article %s remain; trying again later", qPrintable(articleId));
    m_pending.insert(articleId);
    return false;
}

void FileRemovals::retry()
{
    // Emptied first because remove() inserts ids that fail again, which would change the set under
    // the loop.
    const QSet<QString> pending = std::exchange(m_pending, {});
    for (const QString &id : pending)
        (void)remove(id);
}

} // namespace velmo::server
