#pragma once

// Article files on the local disk: <root>/<article id>/original.pdf and one folder per conversion.

#include "storage/storage.h"

namespace velmo::server {

class DiskArticleFiles final : public ArticleFiles
{
public:
    explicit DiskArticleFiles(QString root);

    void writeOriginal(const QString &articleId, const QByteArray &bytes) override;
    QString originalPath(const QString &articleId) const override;
    QString newConversionDir(const QString &articleId, const QString &name) override;
    QString conversionDir(const QString &articleId, const QString &name) const override;
    void adoptConversion(const QString &articleId, const QString &name, const QString &staging) override;
    void pruneConversions(const QString &articleId, const std::optional<QString> &keep) override;
    bool removeArticle(const QString &articleId) override;
    void sweep(const QStringList &known) override;

private:
    [[nodiscard]] QString articleDir(const QString &articleId) const;

    QString m_root;
};

// Writes bytes to `path` durably: a temporary file next to it, flushed to disk, then renamed over it.
void writeFileDurably(const QString &path, const QByteArray &bytes);
// Writes bytes to a new file at `path` and flushes the file's data to disk, without a temporary file
// or flushing its folder: for a folder private to one writer whose entries are flushed when it is
// moved into place (a conversion's staging folder, see DiskArticleFiles::adoptConversion).
void writeFileFlushed(const QString &path, const QByteArray &bytes);
// Flushes a folder's entries (new or renamed files) to disk.
void syncDirectory(const QString &path);

} // namespace velmo::server
