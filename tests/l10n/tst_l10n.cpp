// Choosing the language, and the two catalogues side by side in one process.

#include "l10n/app_localizations.h"
#include "l10n/labels.h"

#include "data/models.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

using namespace velmo;

// Several slots share their name with the function they test. Inside the class the unqualified
// name finds the slot, so those calls need the velmo:: prefix.
class TestL10n : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolveVelmoLocale_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("expected");
        // Portuguese wins even though it comes second: the search looks for it anywhere in the
        // list, not just in first place.
        QTest::newRow("English then Brazilian Portuguese") << QStringList{"en-US", "pt-BR"} << "pt";
        QTest::newRow("European Portuguese only") << QStringList{"pt-PT"} << "pt";
        // With no supported language in the list the result is English, as for the empty list
        // below.
        QTest::newRow("French and German") << QStringList{"fr-FR", "de-DE"} << "en";
        QTest::newRow("English only") << QStringList{"en-GB"} << "en";
        QTest::newRow("empty list") << QStringList{} << "en";
        QTest::newRow("deprecated Hebrew code") << QStringList{"iw"} << "en";
    }

    void resolveVelmoLocale()
    {
        QFETCH(QStringList, preferred);
        QFETCH(QString, expected);
        QList<QLocale> locales;
        for (const QString &name : preferred)
            locales.append(QLocale(name));
        const QLocale resolved = velmo::resolveVelmoLocale(locales);
        // Compares the catalogue that the resolved locale leads to, not the locale itself, so
        // "pt-PT" and "pt-BR" both count as "pt".
        QCOMPARE(lookupAppLocalizations(resolved).localeName(), expected);
    }

    void effectiveLanguageCode_data()
    {
        QTest::addColumn<QString>("preference"); // "<none>" for absent
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("expected");
        // An explicit choice beats the current locale, here and in the opposite direction in the
        // next row.
        QTest::newRow("English chosen on a Portuguese system") << "en" << "pt_BR" << "en";
        QTest::newRow("Portuguese chosen on an English system") << "pt" << "en_US" << "pt";
        QTest::newRow("no preference, Portuguese interface") << "<none>" << "pt_PT" << "pt";
        QTest::newRow("no preference, French interface") << "<none>" << "fr_FR" << "en";
        // An unsupported preference is ignored rather than mapped to English: "es" drops out and
        // pt_BR decides, giving "pt".
        QTest::newRow("unsupported preference") << "es" << "pt_BR" << "pt";
    }

    void effectiveLanguageCode()
    {
        QFETCH(QString, preference);
        QFETCH(QString, current);
        QFETCH(QString, expected);
        // A data column holds plain strings, so the marker text stands for an absent preference
        // and becomes std::nullopt here.
        const std::optional<QString> pref =
            preference == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(preference);
        QCOMPARE(velmo::effectiveLanguageCode(pref, QLocale(current)), expected);
    }

    void localeFromPreference()
    {
        QCOMPARE(velmo::localeFromPreference(std::nullopt), std::nullopt);
        // A default-constructed string counts as no preference, the same as std::nullopt.
        QCOMPARE(velmo::localeFromPreference(QString()), std::nullopt);
        QCOMPARE(velmo::localeFromPreference(QStringLiteral("pt"))->language(), QLocale::Portuguese);
        QCOMPARE(velmo::localeFromPreference(QStringLiteral("en"))->language(), QLocale::English);
    }

    void interfaceLocale()
    {
        // English comes first on purpose. Without a preference the Portuguese entry behind it must
        // still win, as in resolveVelmoLocale; with "en" chosen, the list no longer matters.
        const QList<QLocale> system{QLocale(QStringLiteral("en_US")), QLocale(QStringLiteral("pt_BR"))};
        QCOMPARE(velmo::interfaceLocale(std::nullopt, system).language(), QLocale::Portuguese);
        QCOMPARE(velmo::interfaceLocale(QStringLiteral("en"), system).language(), QLocale::English);
        QCOMPARE(velmo::interfaceLocale(QStringLiteral("pt"), {QLocale(QStringLiteral("fr_FR"))}).language(),
                 QLocale::Portuguese);
        // Neither a preference nor a system language is given, so English is the final fallback.
        QCOMPARE(velmo::interfaceLocale(QString(), {}).language(), QLocale::English);
    }

    void lookupSupportsExactlyTwoLanguages()
    {
        QCOMPARE(lookupAppLocalizations(QStringLiteral("en")).localeName(), QStringLiteral("en"));
        QCOMPARE(lookupAppLocalizations(QStringLiteral("pt")).localeName(), QStringLiteral("pt"));
        // The territory plays no part in the lookup: pt_PT gets the same catalogue as pt, and
        // en_AU the same as en.
        QCOMPARE(lookupAppLocalizations(QLocale(QStringLiteral("pt_PT"))).localeName(), QStringLiteral("pt"));
        QCOMPARE(lookupAppLocalizations(QLocale(QStringLiteral("en_AU"))).localeName(), QStringLiteral("en"));
        QVERIFY(AppLocalizations::isSupported(QLocale(QStringLiteral("pt_BR"))));
        QVERIFY(!AppLocalizations::isSupported(QLocale(QStringLiteral("es_ES"))));
        // Portuguese must stay at the front of the supported list; code that takes the first entry
        // depends on this order.
        QCOMPARE(AppLocalizations::supportedLocales().first().language(), QLocale::Portuguese);

        // Looking up by code is strict: an unsupported code throws std::invalid_argument instead
        // of falling back to English. Callers therefore have to resolve the language first.
        for (const QString &code : {QStringLiteral("fr"), QStringLiteral("xx"), QString()}) {
            try {
                (void)lookupAppLocalizations(code);
                // Reached only if the lookup didn't throw. QFAIL records the failure and leaves
                // the slot, so the remaining codes aren't tried.
                QFAIL(qPrintable(QStringLiteral("no error for \"%1\"").arg(code)));
            } catch (const std::invalid_argument &error) {
                // The message must quote the rejected code, so that a log shows which one was
                // asked for.
                QVERIFY2(QString::fromUtf8(error.what()).contains(QLatin1Char('"') + code + QLatin1Char('"')),
                         error.what());
            }
        }
    }

    void readingStateLabels_data()
    {
        QTest::addColumn<ReadingState>("state");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("portuguese");
        QTest::newRow("notStarted") << ReadingState::notStarted << "Not started" << "Não iniciado";
        QTest::newRow("want") << ReadingState::want << "Want to read" << "Quero ler";
        QTest::newRow("reading") << ReadingState::reading << "Reading" << "Lendo";
        QTest::newRow("read") << ReadingState::read << "Read" << "Lido";
        QTest::newRow("abandoned") << ReadingState::abandoned << "Abandoned" << "Abandonado";
    }

    // The label comes from the catalogue passed in, so one run can compare both languages without
    // switching the application's own.
    void readingStateLabels()
    {
        QFETCH(ReadingState, state);
        QFETCH(QString, english);
        QFETCH(QString, portuguese);
        QCOMPARE(readingStateLabel(state, lookupAppLocalizations(QStringLiteral("en"))), english);
        QCOMPARE(readingStateLabel(state, lookupAppLocalizations(QStringLiteral("pt"))), portuguese);
    }

    void noJournalLabel()
    {
        QCOMPARE(velmo::noJournalLabel(QStringLiteral("en")), QStringLiteral("No journal"));
        QCOMPARE(velmo::noJournalLabel(QStringLiteral("pt")), QStringLiteral("Sem revista"));
        // An unsupported code gives the English label here, unlike lookupAppLocalizations, which
        // throws for the same "fr".
        QCOMPARE(velmo::noJournalLabel(QStringLiteral("fr")), QStringLiteral("No journal"));
    }

    // Each catalogue answers its own language whatever translator the interface has installed.
    void bothLanguagesInOneProcess()
    {
        const AppLocalizations &en = lookupAppLocalizations(QStringLiteral("en"));
        const AppLocalizations &pt = lookupAppLocalizations(QStringLiteral("pt"));
        // The caller owns the translator. Installing it doesn't transfer ownership, so it has to
        // stay alive while the application uses it.
        std::unique_ptr<QTranslator> interface = makeInterfaceTranslator(QStringLiteral("pt"));
        QVERIFY(interface);
        QVERIFY(QCoreApplication::installTranslator(interface.get()));
        // Confirms that the installed translator really works through Qt's own lookup; without
        // this, the checks on the catalogues below would prove little.
        QCOMPARE(QCoreApplication::translate("SourceFilter", "No journal"), QStringLiteral("Sem revista"));
        // Still English while the Portuguese translator is installed, so the catalogue object
        // doesn't go through the application's translators.
        QCOMPARE(en.noJournal(), QStringLiteral("No journal"));
        QCOMPARE(pt.noJournal(), QStringLiteral("Sem revista"));
        QCoreApplication::removeTranslator(interface.get());
        // Repeated after the removal to show that the Portuguese catalogue doesn't rely on the
        // installed translator for its texts.
        QCOMPARE(pt.noJournal(), QStringLiteral("Sem revista"));
        // English gets no translator at all, so callers must expect a null pointer and skip the
        // installation.
        QCOMPARE(makeInterfaceTranslator(QStringLiteral("en")), nullptr);
        // A fresh catalogue object loads its own copy of the texts.
        QCOMPARE(AppLocalizationsPt().readingStateLabel(ReadingState::read), QStringLiteral("Lido"));
    }

    void pluralForms_data()
    {
        // The column is qint64, so each row converts its number explicitly; a plain int would not
        // match the column type.
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        // Portuguese would put 0 with the singular; the zero form is chosen explicitly.
        QTest::newRow("zero") << qint64(0) << "0 trechos";
        QTest::newRow("one") << qint64(1) << "1 trecho";
        QTest::newRow("two") << qint64(2) << "2 trechos";
        // Large counts are written as bare digits, with no thousands separator.
        QTest::newRow("large") << qint64(1'000'000) << "1000000 trechos";
    }

    void pluralForms()
    {
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        // The arguments are the forms for zero, for one and for any other count. Only the last has
        // a %1 to fill: 2 becomes "2 trechos", while 0 and 1 select texts that already contain
        // their number.
        QCOMPARE(AppLocalizations::plural(count, QStringLiteral("0 trechos"), QStringLiteral("1 trecho"),
                                          QStringLiteral("%1 trechos")),
                 expected);
    }
};

// The QCoreApplication created here is enough for installTranslator; no window system is needed.
QTEST_GUILESS_MAIN(TestL10n)
#include "tst_l10n.moc"
