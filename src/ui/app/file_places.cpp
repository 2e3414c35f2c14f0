/*
 * Turns the folder remembered in the settings into a dialog's start folder, and a dialog's answer
 * into a path that can be written. A save runs through savePath(), then saveCopy(), and
 * rememberFolderOf() stores the folder for the next startFolder(). Nothing is kept here between
 * calls: the settings hold the folder, and the disk is asked afresh each time.
 */
#include "file_places.h"

#include "l10n/app_localizations.h"
#include "state/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace velmo {

namespace {

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

QString chooseStartFolder(const std::optional<QString> &remembered, const QString &documents, const QString &home)
{
    // A remembered folder that has since been removed falls through to the next choice; home is
    // returned unchecked.
    if (remembered && isFolder(*remembered))
        return QDir::cleanPath(*remembered);
    if (isFolder(documents))
        return QDir::cleanPath(documents);
    return home;
}

QString startFolder(const AppSettings *settings)
{
    return chooseStartFolder(settings ? settings->lastFolder() : std::nullopt,
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath());
}

void rememberFolderOf(AppSettings *settings, const QString &file)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (settings && settings->lastFolder() != folder)
        settings->setLastFolder(folder);
}

QString savePath(const QUrl &chosen, const QString &suffix)
{
    QString path;
    if (chosen.isLocalFile())
        path = chosen.toLocalFile();
    else if (chosen.scheme().isEmpty() && QDir::isAbsolutePath(chosen.path()))
        path = chosen.path(); // a bare path, as some dialogs answer
    // With "pdf", /tmp/work and /tmp/work. both become /tmp/work.pdf, while /tmp/v1.2 stays, as
    // "2" counts as its extension. An empty path has no file name, so it stays empty and gets no
    // suffix.
    const QFileInfo file(path);
    // A folder stays as it is: writing says that it is one.
    if (!suffix.isEmpty() && !file.fileName().isEmpty() && !file.isDir() && file.suffix().isEmpty())
        path += (path.endsWith(u'.') ? QString() : QStringLiteral(".")) + suffix;
    return path;
}

std::optional<QString> saveCopy(QIODevice &source, const QString &path, const AppLocalizations &l10n)
{
    const QFileInfo target(path);
    if (target.isDir())
        return l10n.translate("FilePlaces", "“%1” is a folder.").arg(QDir::toNativeSeparators(path));
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists())
        return l10n.translate("FilePlaces", "The folder “%1” does not exist.")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isDir())
        return l10n.translate("FilePlaces", "“%1” is not a folder.").arg(QDir::toNativeSeparators(folder.filePath()));

    // A source that is already open is read from its current position.
    if (!source.isOpen() && !source.open(QIODevice::ReadOnly))
        return source.errorString();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        // No data before the end means the read failed; without this exit the loop would never
        // finish.
        if (chunk.isEmpty()) {
            out.cancelWriting();
            return source.errorString();
        }
        if (out.write(chunk) != chunk.size()) {
            // The text is copied first because cancelWriting() sets an error of its own.
            const QString error = out.errorString();
            out.cancelWriting();
            return error;
        }
    }
    // Only commit() puts the file in place under its real name, so a failure can still show up
    // here.
    if (!out.commit())
        return out.errorString();
    return std::nullopt;
}

QString notALocalFile(const QUrl &chosen, const AppLocalizations &l10n)
{
    return l10n.translate("FilePlaces", "“%1” is not a file on this computer.")
        .arg(chosen.toDisplayString(QUrl::PreferLocalFile));
}

} // namespace velmo
