// Every text the sources show must have a finished Portuguese translation in the catalogue.
// lupdate collects the texts of the current sources into a copy of the catalogue; any entry it
// leaves unfinished (a new text, or one whose English changed) fails the test with its context.
// To fix: build the velmo_update_translations target, translate the new entries in
// translations/velmo_pt_BR.ts (Qt Linguist or any editor), and commit the file.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// One message element of the catalogue. Which of the two translation fields is filled depends on
// numerus, so readers have to check that flag first.
struct Entry
{
    QString context;
    QString source;
    QString comment;
    QString translation;
    // Empty when the attribute is absent, which is how a finished translation looks.
    QString type; // "", "unfinished", "vanished", "obsolete"
    bool numerus = false;
    QStringList numerusForms;
};

// Reads the file in one forward pass. On failure it fills *error and returns whatever was read up
// to then; on success it leaves *error untouched, so the caller must pass in an empty string and
// test it before using the list.
QList<Entry> readCatalogue(const QString &path, QString *error)
{
    QList<Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return entries;
    }
    QXmlStreamReader xml(&file);
    // Lives outside the loop because a context's name appears once, ahead of all its messages;
    // each message copies the latest one.
    QString context;
    Entry current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // Starts from a blank entry so that an optional field, such as the comment, doesn't
            // carry over from the message before.
            current = Entry{};
            current.context = context;
            // A missing attribute compares unequal to "yes", so ordinary messages stay false.
            current.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
        } else if (name == QLatin1String("source")) {
            current.source = xml.readElementText();
        } else if (name == QLatin1String("comment")) {
            current.comment = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            current.type = xml.attributes().value(QLatin1String("type")).toString();
            // Plural messages hold their texts in child elements. readElementText on the parent
            // would raise an error at the first child, so the forms are read one by one.
            if (current.numerus) {
                while (xml.readNextStartElement())
                    current.numerusForms.append(xml.readElementText());
            } else {
                current.translation = xml.readElementText();
            }
            // The entry is complete here only because source and comment precede the translation
            // in the file. A message without a translation element is not added at all.
            entries.append(current);
        }
    }
    // Checked after the loop, since atEnd() also becomes true when the parser stops on malformed
    // XML.
    if (xml.hasError())
        *error = QStringLiteral("%1: %2").arg(path, xml.errorString());
    return entries;
}

// Returns a set, so order and repetition don't matter: "%1 of %2" and "%2 de %1" both give {%1,
// %2}, while losing %2 makes the sets differ.
QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%(\\d+|n)"));
    QSet<QString> found;
    for (const auto &match : marker.globalMatch(text))
        found.insert(match.captured());
    return found;
}

QString describe(const Entry &entry)
{
    // Both values go into a single arg() call. With chained calls, a "%1" inside the source text
    // could be replaced by mistake.
    QString text = QStringLiteral("[%1] \"%2\"").arg(entry.context, entry.source);
    if (!entry.comment.isEmpty())
        text += QStringLiteral(" (%1)").arg(entry.comment);
    return text;
}

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everySourceTextHasAFinishedTranslation()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString copy = dir.filePath(QStringLiteral("velmo_pt_BR.ts"));
        // lupdate rewrites the file it is given, so it works on a copy and the catalogue in the
        // source tree stays unchanged.
        QVERIFY(QFile::copy(QStringLiteral(VELMO_CATALOGUE), copy));
        // QFile::copy carries the permissions over; a read-only source tree would otherwise leave
        // lupdate unable to write.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

        QProcess lupdate;
        // Merges stderr into the output so that the failure message below shows everything lupdate
        // printed.
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        lupdate.start(QStringLiteral(VELMO_LUPDATE),
                      {QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-source-language"),
                       QStringLiteral("en"), QStringLiteral("-target-language"), QStringLiteral("pt_BR"),
                       QStringLiteral(VELMO_SOURCE_DIR), QStringLiteral("-ts"), copy});
        QVERIFY2(lupdate.waitForFinished(120000), "lupdate did not finish");
        const QByteArray output = lupdate.readAll();
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0, output.constData());

        QString error;
        const QList<Entry> entries = readCatalogue(copy, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // An empty list would pass the loop below without checking anything.
        QVERIFY2(!entries.isEmpty(), "lupdate found no texts at all");

        QStringList missing;
        QStringList broken;
        for (const Entry &entry : entries) {
            if (entry.type == QLatin1String("vanished") || entry.type == QLatin1String("obsolete"))
                continue; // no longer in the sources
            // Puts both kinds of entry into one list, so the checks below need no separate case
            // for plurals.
            const QStringList forms = entry.numerus ? entry.numerusForms : QStringList{entry.translation};
            const bool empty = std::any_of(forms.cbegin(), forms.cend(), [](const QString &f) { return f.isEmpty(); });
            // forms.isEmpty() is tested separately because any_of over an empty list is false, and
            // a plural entry without forms would slip through.
            if (entry.type == QLatin1String("unfinished") || forms.isEmpty() || empty) {
                missing.append(describe(entry));
                continue;
            }
            for (const QString &form : forms) {
                // Every plural form must carry the same markers as the source, %n included. The
                // arg() call applies only to the arrow text, not to the description, which may
                // contain "%1" itself.
                if (placeholders(form) != placeholders(entry.source))
                    broken.append(describe(entry) + QStringLiteral(" -> \"%1\"").arg(form));
            }
        }
        // Both lists are printed before the first QVERIFY2, which would leave the function and
        // hide the second list.
        if (!missing.isEmpty())
            qWarning().noquote() << "Texts without a finished Portuguese translation:\n  " + missing.join(QStringLiteral("\n  "));
        if (!broken.isEmpty())
            qWarning().noquote() << "Translations whose placeholders differ from the English:\n  "
                    + broken.join(QStringLiteral("\n  "));
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 text(s) lack a finished Portuguese translation; "
                                                              "run the velmo_update_translations target and translate "
                                                              "them in translations/velmo_pt_BR.ts")
                                                   .arg(missing.size())));
        QVERIFY2(broken.isEmpty(), "placeholders differ between English and Portuguese");
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
