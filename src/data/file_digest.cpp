/*
 * Computes SHA-256 digests in hex from memory, from a file, or while copying one. The file
 * functions stream their input, so memory use does not grow with file size. The copy hashes the
 * same buffer it writes, which spares a second read of the source.
 */
#include "data/file_digest.h"

#include <QCryptographicHash>
#include <QFile>

namespace velmo {

namespace {

constexpr qint64 chunkSize = 1 << 20;

} // namespace

QString sha256Hex(QByteArrayView bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::optional<QString> fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The end check catches a read that stopped early, which would otherwise yield the digest of a
    // prefix.
    if (!hash.addData(&file) || !file.atEnd())
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<QString> copyWithSha256(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    QFile out(target);
    const auto failed = [&](const QString &why) -> std::optional<QString> {
        if (error)
            *error = QStringLiteral("cannot copy %1: %2").arg(source, why);
        // Closed before removal, because some platforms refuse to delete an open file.
        out.close();
        QFile::remove(target);
        return std::nullopt;
    };
    if (!in.open(QIODevice::ReadOnly))
        return failed(in.errorString());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failed(out.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), chunkSize);
        if (n < 0)
            return failed(in.errorString());
        if (n == 0)
            break;
        const QByteArrayView piece(buffer.constData(), n);
        hash.addData(piece);
        if (out.write(piece.data(), n) != n)
            return failed(out.errorString());
    }
    // QFile buffers writes, so a full disk may show up only here, after the write calls succeeded.
    if (!out.flush())
        return failed(out.errorString());
    out.close();
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace velmo
