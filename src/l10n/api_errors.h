#pragma once

// The user's sentence for a server failure, in the catalogue's language.

#include <QString>

#include <optional>

namespace velmo {

class ApiException;
class AppLocalizations;

// The message for a failure with the server's `detail` code; `status` is the HTTP status, none when
// the server could not be reached.
[[nodiscard]] QString apiErrorMessage(const AppLocalizations &l10n, std::optional<int> status, const QString &detail);
[[nodiscard]] QString apiErrorMessage(const AppLocalizations &l10n, const ApiException &exception);

// The message for a bare error code (from a controller action): as a failure without status.
[[nodiscard]] QString localizeErrorCode(const AppLocalizations &l10n, const QString &code);

// Why an article's conversion failed, from the code the server recorded ("pdf_read_failed", ...): the
// code's sentence, or a general one for a code this version does not know and for none at all.
[[nodiscard]] QString conversionErrorMessage(const AppLocalizations &l10n, const std::optional<QString> &code);

} // namespace velmo
