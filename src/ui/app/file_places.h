#pragma once

// Where the file dialogs start and what their answers become: the folder a dialog opens in (the
// one the user last answered a dialog in, else Documents, else home), the file a save dialog's
// answer names, and writing a copy there with the reason in words when it cannot be written.

#include <QString>

#include <optional>

class QIODevice;
class QUrl;

namespace velmo {

class AppLocalizations;
class AppSettings;

// `remembered` while it is still a folder, else `documents` when it is one, else `home`.
[[nodiscard]] QString chooseStartFolder(
    const std::optional<QString> &remembered, const QString &documents, const QString &home);
// The same over the settings' last folder (none without settings), the user's documents folder
// and home.
[[nodiscard]] QString startFolder(const AppSettings *settings);
// The next dialogs start in the folder that holds `file`.
void rememberFolderOf(AppSettings *settings, const QString &file);

// The local file a save dialog's answer names, with "." and `suffix` added when the name has no
// extension of its own; empty when the answer names no file on this computer.
[[nodiscard]] QString savePath(const QUrl &chosen, const QString &suffix);

// Writes what `source` holds to `path` through a temporary file beside it, so that a failure
// leaves nothing there; never makes a folder. Answers why it could not, in the user's words.
[[nodiscard]] std::optional<QString> saveCopy(QIODevice &source, const QString &path, const AppLocalizations &l10n);
// Why an answer that names no file on this computer (`chosen`, as the dialog gave it) was not used.
[[nodiscard]] QString notALocalFile(const QUrl &chosen, const AppLocalizations &l10n);

} // namespace velmo
