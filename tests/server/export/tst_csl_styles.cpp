// The installed CSL styles as the export's picker lists them, and the file each one is formatted
// with (a dependent style's parent).

#include "export/csl_styles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo::server;

// Checks the style list against the installed package for its real size and contents, then against
// a small directory written by the test, where the parent, title and locale rules can be set up
// exactly.
class TestCslStyles : public QObject
{
    Q_OBJECT

private slots:
    void installedStyles()
    {
        const QString dir = QStringLiteral("/usr/share/citation-style-language/styles");
        const QList<CslStyle> styles = readCslStyles(dir);
        QVERIFY2(styles.size() > 2000, "citation-style-language-styles is installed by ./velmo");
        const auto apa = std::find_if(styles.cbegin(), styles.cend(), [](const CslStyle &s) { return s.id == u"apa"_qs; });
        QVERIFY(apa != styles.cend());
        QCOMPARE(apa->title, u"American Psychological Association 7th edition"_qs);
        QCOMPARE(apa->format, u"author-date"_qs);
        QCOMPARE(cslStyleFileOf(styles, dir, u"apa"_qs)->path, dir + u"/apa.csl"_qs);
        // Joined to the directory, the first id would lead back to the real apa.csl, so a check
        // that the path exists would accept it. Ids have to match a listed style, or the lookup
        // gives an empty optional.
        for (const QString &bad : {u"../styles/apa"_qs, u"/etc/passwd"_qs, u"no-such-style"_qs})
            QVERIFY(!cslStyleFileOf(styles, dir, bad));
    }

    // A journal's dependent style is formatted with its parent's file and its own locale; one whose
    // parent is missing is not offered.
    void dependentStyles()
    {
        QTemporaryDir dir;
        // The file object is local to the lambda, so it is flushed and closed before readCslStyles
        // opens the directory.
        auto write = [&](const QString &name, const QByteArray &xml) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(xml);
        };
        write(u"parent.csl"_qs, "<?xml version=\"1.0\"?><style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"in-text\"> "
            "<info><title>Parent &amp; Co</title><id>http://www.zotero.org/styles/parent</id> "
            "<category citation-format=\"numeric\"/></info></style> ");
        write(u"journal.csl"_qs, "<?xml version=\"1.0\"?><style xmlns=\"http://purl.org/net/xbiblio/csl\" default-locale=\"pt-BR\"> "
            "<info><title>Revista</title><link href=\"http://www.zotero.org/styles/journal\" rel=\"self\"/> "
            "<link href=\"http://www.zotero.org/styles/parent\" rel=\"independent-parent\"/></info></style> ");
        write(u"orphan.csl"_qs, "<?xml version=\"1.0\"?><style xmlns=\"http://purl.org/net/xbiblio/csl\"> "
            "<info><title>Orphan</title><link href=\"http://www.zotero.org/styles/gone\" rel=\"independent-parent\"/></info></style> ");
        write(u"notes.csl"_qs, "not a style");
        const QList<CslStyle> styles = readCslStyles(dir.path());
        // Four files give two styles: orphan.csl names a parent that is not there, and notes.csl
        // is not XML. The indexes below rely on "Parent & Co" coming before "Revista", although
        // journal.csl precedes parent.csl by file name.
        QCOMPARE(styles.size(), 2);
        QCOMPARE(styles[0].title, u"Parent & Co"_qs);
        // The parent link is a full URL in the file, reduced here to the id that the lookup takes.
        QCOMPARE(styles[1].parent, u"parent"_qs);
        const std::optional<CslStyleFile> file = cslStyleFileOf(styles, dir.path(), u"journal"_qs);
        QVERIFY(file);
        QCOMPARE(file->path, dir.filePath(u"parent.csl"_qs));
        QCOMPARE(file->locale, u"pt-BR"_qs);
    }
};

QTEST_GUILESS_MAIN(TestCslStyles)
#include "tst_csl_styles.moc"
