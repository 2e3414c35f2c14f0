// Where the file dialogs start (the remembered folder, Documents, home), the file a save dialog's
// answer names (its extension added only to a bare name; answers that name no local file), and
// writing a copy there: exactly that file, no folder made, the reason in words when it fails.
// Everything on real folders and files in a temporary folder.

#include "app/file_places.h"
#include "l10n/app_localizations.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Everything under `root`, as paths relative to it, hidden files included.
QStringList filesUnder(const QString &root)
{
    QStringList found;
    const QDir dir(root);
    for (const QFileInfo &entry :
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
        found.append(entry.fileName());
        if (entry.isDir())
            for (const QString &inner : filesUnder(entry.filePath()))
                found.append(entry.fileName() + u'/' + inner);
    }
    return found;
}

} // namespace

class TestFilePlaces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In a temporary folder: "remembered/" and "documents/" are folders, "a-file" is a file,
    // "gone" does not exist; "home" stands for the home folder.
    void startFolder_data()
    {
        QTest::addColumn<QString>("remembered"); // "<none>" for no remembered folder
        QTest::addColumn<QString>("documents");
        QTest::addColumn<QString>("expected");

        QTest::newRow("the remembered folder") << "remembered" << "documents" << "remembered";
        QTest::newRow("remembered, written untidily") << "remembered/../remembered/" << "documents" << "remembered";
        QTest::newRow("remembered folder deleted since") << "gone" << "documents" << "documents";
        QTest::newRow("remembered is now a file") << "a-file" << "documents" << "documents";
        QTest::newRow("nothing remembered") << "<none>" << "documents" << "documents";
        QTest::newRow("remembered empty") << "" << "documents" << "documents";
        QTest::newRow("no Documents folder") << "<none>" << "gone" << "home";
        QTest::newRow("Documents is a file") << "<none>" << "a-file" << "home";
        QTest::newRow("no Documents location") << "gone" << "" << "home";
        QTest::newRow("remembered, without Documents") << "remembered" << "gone" << "remembered";
    }

    void startFolder()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, documents);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("remembered"));
        QVERIFY(QDir(dir.path()).mkpath("documents"));
        writeFile(dir.filePath("a-file"), "x");
        const QString home = dir.filePath("home");
        const auto place = [&](const QString &name) { return name.isEmpty() ? QString() : dir.filePath(name); };

        const std::optional<QString> stored
            = remembered == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(place(remembered));
        QCOMPARE(chooseStartFolder(stored, place(documents), home),
            expected == QLatin1String("home") ? home : dir.filePath(expected));
        // Choosing makes nothing.
        QCOMPARE(filesUnder(dir.path()), (QStringList{"a-file", "documents", "remembered"}));
    }

    // What a save dialog's answer becomes, with "pdf" as the extension to add. Qt Quick's own
    // dialog answered a typed name as a bare path, without "file:".
    void savePath_data()
    {
        QTest::addColumn<QUrl>("chosen");
        QTest::addColumn<QString>("expected"); // relative to the folder; "" for none

        const auto file = [](const QString &name) { return QUrl::fromLocalFile(QStringLiteral("/F/") + name); };
        QTest::newRow("a bare name gets .pdf") << file("paper") << "paper.pdf";
        QTest::newRow("a .pdf name stays") << file("paper.pdf") << "paper.pdf";
        QTest::newRow("upper case extension stays") << file("paper.PDF") << "paper.PDF";
        QTest::newRow("another extension stays") << file("notes.txt") << "notes.txt";
        QTest::newRow("a dotted name keeps its last part") << file("v1.2") << "v1.2";
        QTest::newRow("a name ending in a dot") << file("paper.") << "paper.pdf";
        QTest::newRow("spaces and accents") << file("Artigo de revisão") << "Artigo de revisão.pdf";
        QTest::newRow("a bare path, no scheme") << QUrl(QStringLiteral("/F/mine")) << "mine.pdf";
        QTest::newRow("a bare path with extension") << QUrl(QStringLiteral("/F/mine.pdf")) << "mine.pdf";
        QTest::newRow("a web address") << QUrl(QStringLiteral("https://example.org/a.pdf")) << "";
        QTest::newRow("a relative path") << QUrl(QStringLiteral("mine.pdf")) << "";
        QTest::newRow("nothing") << QUrl() << "";
    }

    void savePath()
    {
        QFETCH(QUrl, chosen);
        QFETCH(QString, expected);
        QCOMPARE(velmo::savePath(chosen, QStringLiteral("pdf")), expected.isEmpty() ? QString() : "/F/" + expected);
    }

    // An existing folder is never given an extension (writing then says it is a folder).
    void savePathOfAFolder()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("papers"));
        QCOMPARE(velmo::savePath(QUrl::fromLocalFile(dir.filePath("papers")), QStringLiteral("pdf")),
            dir.filePath("papers"));
    }

    // Writing a copy: a place that cannot take it says why, in the user's language, and nothing is
    // made anywhere; a good place gets exactly the bytes, replacing an older file, with nothing
    // else left beside it.
    void saveCopy_data()
    {
        QTest::addColumn<QString>("target"); // relative to the temporary folder
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("error"); // "%1" is the temporary folder; "" for success

        QTest::newRow("a new file") << "out/copy.pdf" << "en" << "";
        QTest::newRow("over an older file") << "out/old.pdf" << "en" << "";
        QTest::newRow("its folder is a file") << "a-file/copy.pdf" << "en" << "“%1/a-file” is not a folder.";
        QTest::newRow("its folder is a file, pt") << "a-file/copy.pdf" << "pt" << "“%1/a-file” não é uma pasta.";
        QTest::newRow("its folder does not exist") << "gone/copy.pdf" << "en"
                                                   << "The folder “%1/gone” does not exist.";
        QTest::newRow("its folder does not exist, pt") << "gone/deeper/copy.pdf" << "pt"
                                                       << "A pasta “%1/gone/deeper” não existe.";
        QTest::newRow("it is a folder") << "out" << "en" << "“%1/out” is a folder.";
    }

    void saveCopy()
    {
        QFETCH(QString, target);
        QFETCH(QString, language);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("out"));
        writeFile(dir.filePath("out/old.pdf"), "older bytes, longer than the new ones");
        writeFile(dir.filePath("a-file"), "x");
        const QStringList before = filesUnder(dir.path());

        QByteArray bytes = QByteArray("%PDF-1.4\n") + QByteArray(3 << 20, 'x');
        QBuffer source(&bytes);
        const std::optional<QString> failure
            = velmo::saveCopy(source, dir.filePath(target), lookupAppLocalizations(language));
        if (error.isEmpty()) {
            QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
            QFile written(dir.filePath(target));
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), bytes);
            QStringList expected = before;
            if (!expected.contains(target))
                expected.append(target);
            expected.sort();
            QCOMPARE(filesUnder(dir.path()), expected);
        } else {
            QCOMPARE(failure.value_or(QStringLiteral("<written>")), error.arg(dir.path()));
            QCOMPARE(filesUnder(dir.path()), before);
        }
    }

    // A source that cannot be read leaves nothing at the target and says why.
    void unreadableSource()
    {
        QTemporaryDir dir;
        QFile missing(dir.filePath("missing.pdf"));
        const std::optional<QString> failure
            = velmo::saveCopy(missing, dir.filePath("copy.pdf"), lookupAppLocalizations(QStringLiteral("en")));
        QVERIFY(failure && !failure->isEmpty());
        QVERIFY(!QFile::exists(dir.filePath("copy.pdf")));
    }

    void notALocalFileNamesTheAnswer()
    {
        QCOMPARE(notALocalFile(QUrl(QStringLiteral("https://example.org/a.pdf")), lookupAppLocalizations(QStringLiteral("en"))),
            QStringLiteral("“https://example.org/a.pdf” is not a file on this computer."));
    }
};

QTEST_MAIN(TestFilePlaces)
#include "tst_file_places.moc"
