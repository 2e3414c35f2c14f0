/*
 * Turns a server or client error code into the sentence shown to the user. Codes that carry a
 * number, such as a wait or a length limit, are recognised first and the number is put into the
 * translated text; other codes are looked up exactly in one table of English source texts. What
 * the table lacks falls through to broader sentences, chosen by whether the server answered at
 * all. Conversion failures use the same table but have their own last resort, so an unknown code
 * there is not reported as a lost connection.
 */
#include "l10n/api_errors.h"

#include "l10n/app_localizations.h"

#include <QHash>
#include <QStringList>

namespace velmo {

namespace {

// Must equal the context spelled out in each QT_TRANSLATE_NOOP below: the catalogue is searched by
// context and source text together, so a mismatch would leave the table's sentences in English.
constexpr char context[] = "ApiErrors";

// Both pointers refer to string literals, which live as long as the program, so messageForCode can
// hand them out without copying.
struct CodeMessage
{
    // Compared whole and case-sensitively, after conversion from Latin-1, so keep codes to plain
    // ASCII.
    const char *code;
    // Also the key for the catalogue lookup: changing a word here loses the translation until the
    // catalogue has the new text. Some sentences contain a dash outside ASCII, which works because
    // the fallback in translate reads them as UTF-8.
    const char *message; // English source text
};

// Server and client error codes with their sentences; codes that share a sentence repeat it.
constexpr CodeMessage codeMessages[] = {
    {"invalid_credentials", QT_TRANSLATE_NOOP("ApiErrors", "Incorrect email or password. Check and try again.")},
    {"oauth_only_account",
     QT_TRANSLATE_NOOP("ApiErrors", "This account signs in with Google, Apple, or ORCID — not with a password.")},
    {"oauth_email_conflict",
     QT_TRANSLATE_NOOP("ApiErrors", "This email is linked to another account. Sign in another way.")},
    {"oauth_denied", QT_TRANSLATE_NOOP("ApiErrors", "Could not continue with this account. Try again.")},
    {"oauth_invalid", QT_TRANSLATE_NOOP("ApiErrors", "Could not continue with this account. Try again.")},
    {"oauth_not_configured", QT_TRANSLATE_NOOP("ApiErrors", "This sign-in method is not available on this server.")},
    {"email_not_verified",
     QT_TRANSLATE_NOOP("ApiErrors", "Confirm your email before signing in. Open the link we sent.")},
    {"invalid_token", QT_TRANSLATE_NOOP("ApiErrors", "This link expired or was already used. Request a new one.")},
    {"email_taken",
     QT_TRANSLATE_NOOP("ApiErrors", "This email already has an account. Sign in or reset your password.")},
    {"disposable_email", QT_TRANSLATE_NOOP("ApiErrors", "Use a permanent email (not a disposable one).")},
    {"too_many_registrations", QT_TRANSLATE_NOOP("ApiErrors", "Too many sign-ups on this device. Try again later.")},
    {"name_required", QT_TRANSLATE_NOOP("ApiErrors", "Name is required")},
    {"invalid_email", QT_TRANSLATE_NOOP("ApiErrors", "Invalid email")},
    {"invalid_locale", QT_TRANSLATE_NOOP("ApiErrors", "Invalid locale")},
    {"token_required", QT_TRANSLATE_NOOP("ApiErrors", "Token required")},
    {"token_and_password_required", QT_TRANSLATE_NOOP("ApiErrors", "Token and password required")},
    {"article_not_found", QT_TRANSLATE_NOOP("ApiErrors", "Article not found")},
    {"avatar_too_large", QT_TRANSLATE_NOOP("ApiErrors", "Avatar must be under 2 MB")},
    {"avatar_invalid_format", QT_TRANSLATE_NOOP("ApiErrors", "Avatar must be JPEG or PNG")},
    {"avatar_not_found", QT_TRANSLATE_NOOP("ApiErrors", "Avatar not found")},
    {"file_too_large", QT_TRANSLATE_NOOP("ApiErrors", "File must be under 100 MB")},
    {"file_not_pdf", QT_TRANSLATE_NOOP("ApiErrors", "File is not a PDF")},
    {"not_a_pdf", QT_TRANSLATE_NOOP("ApiErrors", "File is not a PDF")},
    {"invalid_link", QT_TRANSLATE_NOOP("ApiErrors", "Invalid link")},
    {"pdf_download_failed", QT_TRANSLATE_NOOP("ApiErrors", "Could not download the PDF")},
    {"link_not_pdf", QT_TRANSLATE_NOOP("ApiErrors", "Link is not a PDF")},
    {"search_too_short", QT_TRANSLATE_NOOP("ApiErrors", "Search query too short")},
    {"unknown_source", QT_TRANSLATE_NOOP("ApiErrors", "Unknown source")},
    {"article_not_converted", QT_TRANSLATE_NOOP("ApiErrors", "Article not converted yet")},
    {"content_not_found", QT_TRANSLATE_NOOP("ApiErrors", "Content not found")},
    {"asset_not_found", QT_TRANSLATE_NOOP("ApiErrors", "Asset not found")},
    {"translation_not_found", QT_TRANSLATE_NOOP("ApiErrors", "Article has no translation")},
    {"cover_not_found", QT_TRANSLATE_NOOP("ApiErrors", "Cover not found")},
    {"unknown_annotation_type", QT_TRANSLATE_NOOP("ApiErrors", "Unknown annotation type")},
    {"project_not_found", QT_TRANSLATE_NOOP("ApiErrors", "Project not found")},
    {"work_not_found", QT_TRANSLATE_NOOP("ApiErrors", "Project not found")},
    {"invalid_citation_format", QT_TRANSLATE_NOOP("ApiErrors", "Format must be ABNT, APA, or IEEE")},
    {"export_failed", QT_TRANSLATE_NOOP("ApiErrors", "Could not create the document. Try again.")},
    {"export_timeout", QT_TRANSLATE_NOOP("ApiErrors", "Creating the document took too long. Try again.")},
    {"export_not_configured", QT_TRANSLATE_NOOP("ApiErrors", "Export is not available on this server")},
    {"updated_at_required", QT_TRANSLATE_NOOP("ApiErrors", "updated_at required")},
    {"invalid_color", QT_TRANSLATE_NOOP("ApiErrors", "Invalid color")},
    {"article_ids_must_be_list", QT_TRANSLATE_NOOP("ApiErrors", "article_ids must be a list")},
    {"translation_quota", QT_TRANSLATE_NOOP("ApiErrors", "Translation quota reached — try again next month")},
    {"translation_quota_exceeded", QT_TRANSLATE_NOOP("ApiErrors", "Translation quota reached — try again next month")},
    {"translation_user_limit", QT_TRANSLATE_NOOP("ApiErrors", "You have reached your monthly translation limit")},
    {"translation_paused",
     QT_TRANSLATE_NOOP("ApiErrors", "Translations are temporarily paused due to global limits — try again later")},
    {"translation_article_too_large", QT_TRANSLATE_NOOP("ApiErrors", "This article is too large to be translated")},
    {"translation_auth_failed", QT_TRANSLATE_NOOP("ApiErrors", "DeepL key invalid on the server")},
    {"translation_unavailable", QT_TRANSLATE_NOOP("ApiErrors", "Translation service unavailable — try again later")},
    {"translation_not_configured", QT_TRANSLATE_NOOP("ApiErrors", "Translation is not configured on the server")},
    {"pdf_read_failed", QT_TRANSLATE_NOOP("ApiErrors", "Could not read the PDF")},
    {"pdf_no_selectable_text", QT_TRANSLATE_NOOP("ApiErrors", "PDF has no selectable text (scanned?)")},
    {"pdf_too_many_pages", QT_TRANSLATE_NOOP("ApiErrors", "This PDF has too many pages to convert")},
    {"pdf_too_complex", QT_TRANSLATE_NOOP("ApiErrors", "This PDF is too large or complex to convert")},
    {"storage_quota_exceeded", QT_TRANSLATE_NOOP("ApiErrors", "Storage quota exceeded")},
    {"import_limit_reached", QT_TRANSLATE_NOOP("ApiErrors", "Import limit reached")},
    {"unauthorized", QT_TRANSLATE_NOOP("ApiErrors", "Unauthorized")},
    {"database_unavailable", QT_TRANSLATE_NOOP("ApiErrors", "Database unavailable")},
    {"mail_unavailable", QT_TRANSLATE_NOOP("ApiErrors", "Could not send the email. Try again later.")},
    {"reconvert_not_allowed", QT_TRANSLATE_NOOP("ApiErrors", "Reconvert not allowed")},
    {"needs_connection", QT_TRANSLATE_NOOP("ApiErrors", "Needs a connection")},
    {"invalid_session", QT_TRANSLATE_NOOP("ApiErrors", "Invalid token")},
};

// Answers the untranslated English text, or null for a code the table lacks; callers must pass it
// through translate with the context above. The match is exact, so "pdf_read_failed: xref broken"
// is not found although "pdf_read_failed" is.
const char *messageForCode(const QString &code)
{
    // Built on the first call and kept for later ones; initialising a local static is thread-safe.
    // If a code were listed twice, the later entry would replace the earlier one.
    static const QHash<QString, const char *> table = [] {
        QHash<QString, const char *> hash;
        for (const CodeMessage &entry : codeMessages)
            hash.insert(QString::fromLatin1(entry.code), entry.message);
        return hash;
    }();
    return table.value(code, nullptr);
}

// The whole number in the `index`-th ":"-separated part of `detail`, if there is one.
std::optional<qint64> numberPart(const QString &detail, int index)
{
    // For "too_many_attempts:90", part 0 is the code and part 1 is "90". A bare code has a single
    // part, so asking for index 1 gives no value.
    const QStringList parts = detail.split(QLatin1Char(':'));
    if (parts.size() <= index)
        return std::nullopt;
    bool ok = false;
    // Trimming accepts a space after the colon, as in "too_many_attempts: 90". Text that is not a
    // number, an empty part or a value too large for 64 bits clears ok and counts as absent.
    // Negative numbers and zero do pass, so callers that need a positive value must check for it.
    const qint64 n = parts.at(index).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// The server may add its own words after the code: "pdf_read_failed: xref broken".
bool isReadFailure(const QString &detail)
{
    // Both callers try the table first, so the bare code has been answered by then and this
    // catches the form with extra words.
    return detail.startsWith(QLatin1String("pdf_read_failed"));
}

// Repeats the table's sentence for "pdf_read_failed"; change both together, or the same failure
// would read differently depending on whether the server added details.
QString readFailureMessage(const AppLocalizations &l10n)
{
    return l10n.translate("ApiErrors", "Could not read the PDF");
}

// Picks the wording by the size of the wait: none given, under a minute in seconds, otherwise in
// minutes. The number is filled in after translation, so each translated sentence must keep its
// %1.
QString attemptsMessage(const AppLocalizations &l10n, const QString &detail)
{
    // A missing, unreadable, zero or negative wait gives the sentence without a number.
    const std::optional<qint64> seconds = numberPart(detail, 1);
    if (!seconds || *seconds <= 0)
        return l10n.translate("ApiErrors", "Too many attempts. Wait a moment and try again.");
    if (*seconds < 60)
        return l10n.translate("ApiErrors", "Too many attempts. Wait about %1 s and try again.").arg(*seconds);
    // Rounds up so that the user is not told to come back too early: 60 s gives 119 / 60 = 1 min,
    // 61 s gives 120 / 60 = 2 min, and 90 s gives 149 / 60 = 2 min.
    const qint64 minutes = (*seconds + 59) / 60;
    return l10n.translate("ApiErrors", "Too many attempts. Wait about %1 min and try again.").arg(minutes);
}

} // namespace

// The order of the steps matters. Codes with a number after them would miss the exact table
// lookup, so they are handled before it, and known codes give their own sentence whether or not
// there is a status. Only what remains is split by status, and there just its presence counts: an
// unknown code with 404 and one with 500 read the same.
QString apiErrorMessage(const AppLocalizations &l10n, std::optional<int> status, const QString &detail)
{
    // 1. Rate limits, with the wait the server asks for.
    if (detail == QLatin1String("too_many_attempts") || detail.startsWith(QLatin1String("too_many_attempts:")))
        return attemptsMessage(l10n, detail);

    // 2-3. Password length rules, with the server's limit.
    if (detail.startsWith(QLatin1String("password_too_short"))) {
        // "password_too_short:10" gives 10; the bare code, or one with an unreadable number, falls
        // back to 8.
        const qint64 minimum = numberPart(detail, 1).value_or(8);
        return l10n.translate("ApiErrors", "Password must be at least %1 characters").arg(minimum);
    }
    if (detail.startsWith(QLatin1String("password_too_long"))) {
        // Works like the minimum above, with 128 when the server names no limit.
        const qint64 maximum = numberPart(detail, 1).value_or(128);
        return l10n.translate("ApiErrors", "Password must be at most %1 characters").arg(maximum);
    }

    // 4. Known codes.
    if (const char *message = messageForCode(detail))
        return l10n.translate(context, message); // texts marked in the table above

    // 5. The no-connection sentence some callers pass on as it is.
    if (detail == QStringLiteral("Sem conexão com o servidor"))
        return l10n.translate("ApiErrors", "No connection to the server");

    // 6. The server answered with something else.
    if (status) {
        // Tested only when there is a status; without one, a read failure with extra words ends in
        // the no-connection sentence of step 7.
        if (isReadFailure(detail))
            return readFailureMessage(l10n);
        // A sentence the server wrote in Portuguese is shown as it is.
        if (detail.startsWith(QLatin1String("senha")) || detail.contains(QStringLiteral("obrigatório"))
            || detail.contains(QLatin1String("caracteres")))
            return detail;
        // The unknown code itself is not shown to the user.
        return l10n.translate("ApiErrors", "Could not complete. Try again.");
    }

    // 7. No answer from the server (and unknown bare codes).
    return l10n.translate("ApiErrors", "No connection to the server. Is Tailscale connected?");
}

// Having no status, a code that no earlier step recognises ends in the no-connection sentence. A
// new client code therefore needs an entry in the table to get its own text.
QString localizeErrorCode(const AppLocalizations &l10n, const QString &code)
{
    return apiErrorMessage(l10n, std::nullopt, code);
}

// Does not go through apiErrorMessage, because without a status an unknown code would there blame
// the connection, while here the conversion itself failed. Codes with a number after them get no
// special treatment.
QString conversionErrorMessage(const AppLocalizations &l10n, const std::optional<QString> &code)
{
    if (code) {
        if (const char *message = messageForCode(*code))
            return l10n.translate(context, message); // texts marked in the table above
        // Catches the code followed by the server's own words, which the exact lookup above
        // misses.
        if (isReadFailure(*code))
            return readFailureMessage(l10n);
    }
    // Reached with no code, an empty one or one that is not recognised.
    return l10n.translate("ApiErrors", "The PDF could not be converted");
}

} // namespace velmo
