#pragma once

// Velmo's two languages, English ("en", the language of the source texts) and Brazilian Portuguese
// ("pt"), through Qt Linguist catalogues. An AppLocalizations answers the texts of one language
// whatever language the interface currently shows, so both can be asked in one process.
//
// Texts are looked up with translate(context, sourceText); lupdate finds every such call (and every
// QT_TRANSLATE_NOOP) when the catalogue translations/velmo_pt_BR.ts is updated with the
// velmo_update_translations target.

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QTranslator;

namespace velmo {

enum class ReadingState;

class AppLocalizations
{
public:
    virtual ~AppLocalizations();

    AppLocalizations(const AppLocalizations &) = delete;
    AppLocalizations &operator=(const AppLocalizations &) = delete;

    // "en" or "pt".
    [[nodiscard]] const QString &localeName() const { return m_localeName; }
    [[nodiscard]] QLocale locale() const;

    // The text of `sourceText` (English) in this language. A text the catalogue lacks comes back
    // in English rather than empty; the catalogue test keeps that from happening.
    [[nodiscard]] QString translate(const char *context, const char *sourceText,
                                    const char *disambiguation = nullptr) const;

    // One of three already translated forms of a count message: `zero` for 0, `one` for 1, and
    // `other` (with "%1" standing for the number) for every other count. Velmo's texts give the zero
    // form explicitly, also where a language's own plural rule would pick the singular for 0.
    // Each form is its own catalogue entry:
    //   plural(n, l10n.translate("Sources", "0 active"), l10n.translate("Sources", "1 active"),
    //          l10n.translate("Sources", "%1 active"))
    [[nodiscard]] static QString plural(qint64 count, const QString &zero, const QString &one, const QString &other);

    // Shared labels.
    [[nodiscard]] QString readingStateLabel(ReadingState state) const;
    [[nodiscard]] QString noJournal() const;

    // True exactly for English and Portuguese (deprecated language codes count as their
    // replacements, the way QLocale reads them).
    [[nodiscard]] static bool isSupported(const QLocale &locale);
    // The supported locales in order of preference: Portuguese, English.
    [[nodiscard]] static QList<QLocale> supportedLocales();

protected:
    AppLocalizations(QString localeName, std::unique_ptr<QTranslator> translator);

private:
    QString m_localeName;
    std::unique_ptr<QTranslator> m_translator; // null for English, the source language
};

class AppLocalizationsEn final : public AppLocalizations
{
public:
    AppLocalizationsEn();
};

class AppLocalizationsPt final : public AppLocalizations
{
public:
    // Loads the compiled Portuguese catalogue; throws std::runtime_error when it is missing from the
    // application's resources (a broken build).
    AppLocalizationsPt();
};

// The catalogue of the locale's language, shared for the whole process. Any language other than
// English or Portuguese is a programming error: throws std::invalid_argument naming the locale.
[[nodiscard]] const AppLocalizations &lookupAppLocalizations(const QLocale &locale);
// The same for a language code ("en", "pt").
[[nodiscard]] const AppLocalizations &lookupAppLocalizations(const QString &languageCode);

// None for an absent or empty preference (the interface then follows the operating system), else
// the locale with that language code.
[[nodiscard]] std::optional<QLocale> localeFromPreference(const std::optional<QString> &appLocale);

// Portuguese when any of the operating system's preferred locales has the Portuguese language,
// wherever it stands in the list; English otherwise, also for an empty list.
[[nodiscard]] QLocale resolveVelmoLocale(const QList<QLocale> &preferred,
                                         const QList<QLocale> &supported = AppLocalizations::supportedLocales());
// The operating system's preferred locales, most preferred first.
[[nodiscard]] QList<QLocale> systemPreferredLocales();

// The locale the interface shows: the preference when one is stored, else the resolution of the
// operating system's preferred locales.
[[nodiscard]] QLocale interfaceLocale(const std::optional<QString> &appLocale,
                                      const QList<QLocale> &systemPreferred = systemPreferredLocales());

// "pt" or "en": the preference when it is one of the two; otherwise "pt" when `current` has the
// Portuguese language, else "en".
[[nodiscard]] QString effectiveLanguageCode(const std::optional<QString> &appLocale, const QLocale &current);

// A translator with the interface texts of a language, for installing on the application (QML's
// qsTr); null for English, whose texts are the sources.
[[nodiscard]] std::unique_ptr<QTranslator> makeInterfaceTranslator(const QString &languageCode);

} // namespace velmo
