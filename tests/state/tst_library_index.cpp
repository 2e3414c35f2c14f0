// The full-text index on real SQLite files: queries as typed, incremental changes of articles and
// annotations, a damaged or foreign file made again, the wipe with the library, and the indexer
// following a library controller's change sets on its worker thread.

#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"
#include "state/library_index.h"
#include "state/library_indexer.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using namespace std::chrono_literals;

namespace {

// Writes a content file of one block per text and answers its path.
QString writeContent(const QString &dir, const QString &id, const QStringList &texts)
{
    // The weight of a block is its length in UTF-16 units, so "Coastal wetlands" gets 16. The
    // total_weight written below is a fixed 100 and is not the sum of the block weights, so a test
    // must not rely on the two agreeing.
    Json blocks = Json::array();
    for (qsizetype i = 0; i < texts.size(); ++i)
        blocks.push_back(Json{{"index", i}, {"type", i == 0 ? "heading" : "paragraph"},
            {"text", texts[i].toStdString()}, {"weight", texts[i].size()}});
    const QString path = dir + QLatin1Char('/') + id + QStringLiteral(".json");
    QFile file(path);
    // QVERIFY cannot be used here, because it returns without a value and this function has to
    // answer a path. A content file that cannot be written therefore ends the whole run.
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // The file is closed, and its buffer written out, when the local QFile goes out of scope on
    // return. A caller can hand the path to the index at once.
    file.write(QByteArray::fromStdString(Json{{"total_weight", 100}, {"blocks", blocks}}.dump()));
    return path;
}

// Authors, journal and topics stay at their defaults, and a test that needs them sets them on the
// result. The stamp is the version of the content: the index compares it with the one it holds to
// decide whether the content file has to be read again.
IndexArticle article(const QString &id, const QString &title, std::optional<qint64> stamp = std::nullopt,
    const QString &contentFile = {})
{
    IndexArticle a;
    a.id = id;
    a.title = title;
    a.contentStamp = stamp;
    a.contentFile = contentFile;
    return a;
}

// Keeps the order of the hits, so a caller that does not care about ranking has to sort before
// comparing.
QStringList idsOf(const IndexResults &results)
{
    QStringList ids;
    for (const IndexHit &hit : results.hits)
        ids.append(hit.articleId);
    return ids;
}

// Works on a copy, since QString::replace changes the string in place and the argument is const.
// With brackets for the two marker characters, an expected snippet can be written as readable
// text.
QString marked(const QString &snippet)
{
    return QString(snippet).replace(LibraryIndex::markStart, QLatin1Char('[')).replace(LibraryIndex::markEnd, QLatin1Char(']'));
}

} // namespace

// All the tests share one index object and one path. What keeps them apart is init(), which closes
// the index and deletes its file, so each test opens the index itself, directly or through
// fillSample().
class TestLibraryIndex : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so content files written by one test are still there in
    // the next. That does no harm as long as each test writes the files it names, because opening
    // them for writing truncates the old text.
    QTemporaryDir m_dir;
    QString m_path;
    LibraryIndex m_index;

    // Two articles in both languages, for the table of queries.
    void fillSample()
    {
        // A failing QVERIFY in this helper records the failure but only leaves the helper. The
        // calling test goes on with whatever the index then holds, so look at the first failure
        // reported.
        QVERIFY(m_index.open(m_path, QStringLiteral("acct-1")));
        const QString marsh = writeContent(m_dir.path(), QStringLiteral("marsh"),
            {QStringLiteral("Coastal wetlands"), QStringLiteral("The salt marsh stores carbon in its soils."),
                QStringLiteral("Sea level rise drowns the marsh edges.")});
        // The last block holds both "salt" and "marsh", but not side by side. It lets the queries
        // tell a search for two words, which finds both articles, from the phrase, which finds
        // only the other one.
        const QString acao = writeContent(m_dir.path(), QStringLiteral("acao"),
            {QStringLiteral("Introdução"), QStringLiteral("A ação coletiva na educação pública."),
                QStringLiteral("Salt is mentioned, and a marsh, apart.")});
        IndexArticle first = article(QStringLiteral("marsh"), QStringLiteral("Blue carbon"), 1, marsh);
        first.authors = QStringLiteral("Souza, Márcia");
        first.journal = QStringLiteral("Estuaries");
        IndexArticle second = article(QStringLiteral("acao"), QStringLiteral("Políticas públicas"), 1, acao);
        second.topics = {QStringLiteral("Educação")};
        // The second argument says that the list is the whole library: an indexed article that is
        // not in it is dropped. Tests that update a single article pass false.
        QVERIFY(m_index.syncArticles({first, second}, true));
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each row of a data table, so
    // every query row starts from a missing index file.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("library-index.sqlite"));
        // The index has to let go of its file before the file is deleted. In write-ahead mode
        // SQLite keeps two more files beside the database, and a leftover "-wal" must not meet a
        // new database of the same name.
        m_index.close();
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(m_path + suffix);
    }

    // Each expected term is a quoted string of the SQLite full-text query language. A star after
    // the closing quote makes the last word a prefix, which is how a word still being typed finds
    // its longer forms.
    void termsAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("terms");
        QTest::newRow("one word, typing") << "mar" << QStringList{"\"mar\"*"};
        // A single letter gets no star even when it is the last thing typed, so "m" has to match
        // as a whole word, while "mar" in the next row may also match "marsh".
        QTest::newRow("one letter is a word") << "salt m" << QStringList{"\"salt\"", "\"m\""};
        QTest::newRow("words, the last typed") << "salt mar" << QStringList{"\"salt\"", "\"mar\"*"};
        QTest::newRow("a space ends the word") << "salt marsh " << QStringList{"\"salt\"", "\"marsh\""};
        QTest::newRow("a closed phrase") << "\"salt marsh\"" << QStringList{"\"salt marsh\""};
        // The star applies to the last word of the phrase: "salt ma" with an open quote matches
        // "salt" followed directly by a word that begins with "ma".
        QTest::newRow("an open phrase") << "\"salt ma" << QStringList{"\"salt ma\"*"};
        QTest::newRow("phrase and word") << "\"salt marsh\" carb" << QStringList{"\"salt marsh\"", "\"carb\"*"};
        // Inside quotes NOT, AND and the parentheses lose their meaning as operators. Unquoted
        // they would change the query or make it a syntax error.
        QTest::newRow("query syntax is text") << "NOT near(x) AND" << QStringList{"\"NOT\"", "\"near(x)\"", "\"AND\"*"};
        // The typed text is o""brien once the C++ escapes are resolved. The two quotes open and
        // close an empty phrase, which gives no term, and so split the word in two.
        QTest::newRow("a quote in a word") << "o\"\"brien" << QStringList{"\"o\"", "\"brien\"*"};
        // Input without a letter or digit gives an empty list instead of an empty quoted term.
        QTest::newRow("punctuation alone") << " - , " << QStringList{};
        QTest::newRow("nothing") << "" << QStringList{};
    }
    void termsAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, terms);
        QCOMPARE(ftsTerms(typed), terms);
    }

    // Most rows end in a space, so the last word has to match whole. Only "sea lev" leaves it open
    // and reaches "level" as a prefix.
    void queries_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("a word of the text") << "carbon " << QStringList{"marsh"};
        // Both articles contain "salt", but "stores" is only in the first, so a query that
        // accepted either word would wrongly find two.
        QTest::newRow("all words must occur") << "salt stores " << QStringList{"marsh"};
        QTest::newRow("words anywhere in the article") << "salt apart " << QStringList{"acao"};
        QTest::newRow("a phrase only where it stands") << "\"salt marsh\"" << QStringList{"marsh"};
        QTest::newRow("both have both words") << "salt marsh " << QStringList{"marsh", "acao"};
        QTest::newRow("the last word as a prefix") << "sea lev" << QStringList{"marsh"};
        QTest::newRow("accents folded: typed without") << "acao coletiva " << QStringList{"acao"};
        QTest::newRow("accents folded: typed with") << "EDUCAÇÃO " << QStringList{"acao"};
        QTest::newRow("accents in English text") << "cóastal " << QStringList{"marsh"};
        QTest::newRow("an author") << "marcia " << QStringList{"marsh"};
        QTest::newRow("a journal") << "estuaries " << QStringList{"marsh"};
        QTest::newRow("a topic") << "educacao " << QStringList{"acao"};
        QTest::newRow("a title") << "politicas " << QStringList{"acao"};
        QTest::newRow("no such word") << "mangrove " << QStringList{};
        QTest::newRow("one word missing") << "carbon mangrove " << QStringList{};
    }
    // Both lists are sorted before the comparison, so the table fixes which articles are found and
    // leaves their ranking open.
    void queries()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        fillSample();
        QStringList ids = idsOf(m_index.search(typed));
        ids.sort();
        found.sort();
        QCOMPARE(ids, found);
    }

    // The phrase stands only in block 2. Block 1 reads "The salt marsh", where another word comes
    // between, and the second article has "a marsh". The expected offset is the length of the text
    // before the match, 22 characters, and it counts within the block.
    void snippetsMarkTheWordsAndTellTheBlock()
    {
        fillSample();
        const IndexResults results = m_index.search(QStringLiteral("\"the marsh\""));
        QCOMPARE(results.total, 1);
        QCOMPARE(results.hits.size(), 1);
        const IndexHit &hit = results.hits.first();
        QCOMPARE(hit.snippets.size(), 1);
        const IndexSnippet &s = hit.snippets.first();
        QCOMPARE(s.kind, QStringLiteral("text"));
        QCOMPARE(s.block, 2);
        QCOMPARE(s.offset, QStringLiteral("Sea level rise drowns ").size());
        QCOMPARE(marked(s.text), QStringLiteral("Sea level rise drowns [the marsh] edges."));
    }

    // Four articles with six matching paragraphs each are searched with a limit of two. The limit
    // cuts the list of hits but not the total, which stays 4. In the same way the snippets of a
    // hit stop at 3 while its match count is still 6.
    void atMostThreeSnippetsAndACount()
    {
        QVERIFY(m_index.open(m_path, QStringLiteral("acct-1")));
        QStringList texts;
        for (int i = 0; i < 6; ++i)
            texts.append(QStringLiteral("Paragraph %1 about tides.").arg(i));
        QList<IndexArticle> articles;
        for (int i = 0; i < 4; ++i) {
            const QString id = QStringLiteral("t%1").arg(i);
            articles.append(article(id, QStringLiteral("Study %1").arg(i), 7, writeContent(m_dir.path(), id, texts)));
        }
        QVERIFY(m_index.syncArticles(articles, true));
        const IndexResults results = m_index.search(QStringLiteral("tides"), 2);
        QCOMPARE(results.total, 4);
        QCOMPARE(results.hits.size(), 2);
        QCOMPARE(results.hits.first().snippets.size(), 3);
        QCOMPARE(results.hits.first().matches, 6);
        // All six paragraphs match equally well, and the earliest one has to come first.
        QCOMPARE(results.hits.first().snippets.first().block, 0);
    }

    void reconversionReplacesTheText()
    {
        QVERIFY(m_index.open(m_path, QStringLiteral("acct-1")));
        const QString file = writeContent(m_dir.path(), QStringLiteral("a"), {QStringLiteral("Old wording here")});
        QVERIFY(m_index.syncArticles({article(QStringLiteral("a"), QStringLiteral("T"), 1, file)}, false));
        QCOMPARE(idsOf(m_index.search(QStringLiteral("wording "))), QStringList{"a"});
        // The file changes under the same path while the stamp stays 1. The next sync must still
        // find the old wording, which proves that the stamp, and not the file on disk, decides
        // whether text is read.
        writeContent(m_dir.path(), QStringLiteral("a"), {QStringLiteral("New phrasing now")});
        // The same version again: nothing is read.
        QVERIFY(m_index.syncArticles({article(QStringLiteral("a"), QStringLiteral("T"), 1, file)}, false));
        QCOMPARE(idsOf(m_index.search(QStringLiteral("wording "))), QStringList{"a"});
        QVERIFY(m_index.syncArticles({article(QStringLiteral("a"), QStringLiteral("T"), 2, file)}, false));
        // A changed stamp replaces the old text and does not add to it: the new words are found
        // and the old ones are gone.
        QCOMPARE(idsOf(m_index.search(QStringLiteral("wording "))), QStringList{});
        QCOMPARE(idsOf(m_index.search(QStringLiteral("phrasing "))), QStringList{"a"});
        // A record edit keeps the text.
        QVERIFY(m_index.syncArticles({article(QStringLiteral("a"), QStringLiteral("Renamed"), 2, file)}, false));
        // One word is in the new title and the other in the text, so this passes only if the title
        // was replaced, the text was kept, and the words of a query may be spread over the fields
        // of an article.
        QCOMPARE(idsOf(m_index.search(QStringLiteral("renamed phrasing "))), QStringList{"a"});
        QCOMPARE(idsOf(m_index.search(QStringLiteral("T "))), QStringList{});
    }

    // Broken JSON does not make the sync fail. The article goes in with its title alone, and its
    // text counts as not yet indexed, so the same stamp does not stop a later attempt.
    void unreadableContentKeepsTheRecord()
    {
        QVERIFY(m_index.open(m_path, QStringLiteral("acct-1")));
        const QString file = m_dir.filePath(QStringLiteral("broken.json"));
        QFile broken(file);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{\"blocks\": [");
        // Closing writes the buffered bytes to disk before the index reads the file.
        broken.close();
        QVERIFY(m_index.syncArticles({article(QStringLiteral("b"), QStringLiteral("Broken one"), 3, file)}, false));
        QCOMPARE(idsOf(m_index.search(QStringLiteral("broken "))), QStringList{"b"});
        // Repaired under the same version: tried again, since the text was never indexed.
        writeContent(m_dir.path(), QStringLiteral("broken"), {QStringLiteral("Readable at last")});
        // The article id is "b", but its content file is "broken.json", so the repair above wrote
        // to the very path that is passed here.
        QVERIFY(m_index.syncArticles({article(QStringLiteral("b"), QStringLiteral("Broken one"), 3, file)}, false));
        QCOMPARE(idsOf(m_index.search(QStringLiteral("readable "))), QStringList{"b"});
    }

    void deletedArticlesLeaveNothing()
    {
        fillSample();
        // A note carries its key, article, block, offset and text. Offset 4 is where "salt marsh"
        // begins in "The salt marsh stores carbon in its soils."
        QVERIFY(m_index.syncNotes({{QStringLiteral("highlight:h"), QStringLiteral("marsh"), 1, 4, QStringLiteral("salt marsh")}}));
        QVERIFY(m_index.removeArticles({QStringLiteral("marsh")}));
        QCOMPARE(idsOf(m_index.search(QStringLiteral("carbon "))), QStringList{});
        QCOMPARE(m_index.indexedIds(), QStringList{"acao"});
        // Dropping what the library no longer lists.
        QVERIFY(m_index.syncArticles({}, true));
        // "salt" stood in the text of both articles and in the highlight, so an empty answer
        // covers the removed article, its note and the article dropped by the empty full list.
        QCOMPARE(idsOf(m_index.search(QStringLiteral("salt "))), QStringList{});
        QCOMPARE(m_index.indexedIds(), QStringList{});
    }

    // The note list given to syncNotes is complete each time: a known key with new text is
    // replaced, and a key missing from the list is removed.
    void annotationEdits()
    {
        fillSample();
        IndexNote note{QStringLiteral("excerpt:e1"), QStringLiteral("acao"), 1, 2, QStringLiteral("ação coletiva\nmangue citado")};
        QVERIFY(m_index.syncNotes({note}));
        IndexResults results = m_index.search(QStringLiteral("mangue "));
        QCOMPARE(idsOf(results), QStringList{"acao"});
        // The note has no separate field for its kind. The answer "excerpt" is the part of its key
        // before the colon.
        QCOMPARE(results.hits.first().snippets.first().kind, QStringLiteral("excerpt"));
        QCOMPARE(results.hits.first().snippets.first().block, 1);
        // The offset is that of the note's anchor in the block, where "ação" begins in "A ação
        // coletiva". It is not the place of "mangue" in the note text, which is in the comment on
        // the second line.
        QCOMPARE(results.hits.first().snippets.first().offset, 2);
        // The comment edited.
        note.text = QStringLiteral("ação coletiva\nrestinga");
        QVERIFY(m_index.syncNotes({note}));
        QCOMPARE(idsOf(m_index.search(QStringLiteral("mangue "))), QStringList{});
        QCOMPARE(idsOf(m_index.search(QStringLiteral("restinga "))), QStringList{"acao"});
        // A note of an article not in the index is left out; deleting the note removes it.
        QVERIFY(m_index.syncNotes({{QStringLiteral("highlight:x"), QStringLiteral("gone"), 0, 0, QStringLiteral("restinga")}}));
        QCOMPARE(idsOf(m_index.search(QStringLiteral("restinga "))), QStringList{});
    }

    void damagedFileIsMadeAgain()
    {
        fillSample();
        m_index.close();
        QFile file(m_path);
        // ReadWrite does not truncate, so only the first 4096 bytes are overwritten. The SQLite
        // header sits at the start, so the file is no longer recognised as a database although the
        // rest is still in place.
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(4096, 'x'));
        file.close();
        bool rebuilt = false;
        // A rebuild counts as success: open answers true and tells of the loss only through the
        // last argument. The caller has to look at it and fill the index again, as fillSample()
        // does below.
        QVERIFY(m_index.open(m_path, QStringLiteral("acct-1"), &rebuilt));
        QVERIFY(rebuilt);
        QCOMPARE(m_index.indexedIds(), QStringList{});
        fillSample();
        QCOMPARE(idsOf(m_index.search(QStringLiteral("carbon "))), QStringList{"marsh"});
    }

    void anotherAccountOrVersionStartsEmpty()
    {
        fillSample();
        // Starts as true, so the check after the next open proves that open also writes false when
        // the file is kept.
        bool rebuilt = true;
        QVERIFY(m_index.open(m_path, QStringLiteral("acct-1"), &rebuilt));
        QVERIFY(!rebuilt);
        QCOMPARE(m_index.indexedIds().size(), 2);
        QVERIFY(m_index.open(m_path, QStringLiteral("acct-2"), &rebuilt));
        QVERIFY(rebuilt);
        QCOMPARE(idsOf(m_index.search(QStringLiteral("carbon "))), QStringList{});
        // A file of another schema version.
        {
            // The edit uses a second connection with its own name, inside a block. Qt requires
            // that no QSqlDatabase or query still uses a connection when removeDatabase is called,
            // so both have to be gone first.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
            db.setDatabaseName(m_path);
            QVERIFY(db.open());
            QSqlQuery(db).exec(QStringLiteral("UPDATE meta SET value = '0' WHERE key = 'version'"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("edit"));
        // The account is the one already recorded, so the version alone must bring about the
        // rebuild.
        QVERIFY(m_index.open(m_path, QStringLiteral("acct-2"), &rebuilt));
        QVERIFY(rebuilt);
        // A library file that records no account (older ones) has an index of its own too.
        QVERIFY(m_index.open(m_path, std::nullopt, &rebuilt));
        QVERIFY(rebuilt);
        // No account is a value of its own: it differs from "acct-2", which caused the rebuild
        // above, and equals itself on the second open.
        QVERIFY(m_index.open(m_path, std::nullopt, &rebuilt));
        QVERIFY(!rebuilt);
    }
};

// The indexer on a library controller: change sets become index jobs on the worker thread.
class TestLibraryIndexer : public QObject
{
    Q_OBJECT

    struct Rig
    {
        // The order of these members matters. Each is built from the ones above it, and they are
        // destroyed in reverse, so the folder is deleted only after the store and the controllers
        // have gone.
        QTemporaryDir dir;
        // Loopback port 1 normally has no server behind it, so the tests run offline, and the
        // short timeouts keep a request from holding them up.
        std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(
            QUrl(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("token"), ApiClient::UnauthorizedHandler{},
            ApiTimeouts{500ms, 500ms});
        std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(dir.path() + QStringLiteral("/library"));
        LibraryController library{api, store};
        AnnotationsController annotations{library};

        Rig(const QString &account)
        {
            library.claimFor(account);
            velmo::waitFor(library.init());
        }
        // Adds a downloaded article with these blocks to the library and publishes the change.
        void add(const QString &id, const QString &title, const QStringList &texts, qint64 version = 1)
        {
            QDir().mkpath(store->articleDir(id));
            // QFile::rename does not replace an existing file, so the content of an earlier
            // version has to go first or the second add of an article would fail.
            QFile::remove(store->contentFile(id));
            QVERIFY(QFile::rename(writeContent(dir.path(), id, texts), store->contentFile(id)));
            Article a;
            a.id = id;
            a.filename = id + QStringLiteral(".pdf");
            a.title = title;
            a.status = ArticleStatus::ready;
            a.convertedAt = version;
            auto entry = std::make_shared<LocalArticle>(a);
            // The downloaded version equals the converted one, so the local content counts as
            // current. Passing a higher version for the same id is how a test plays a
            // reconversion.
            entry->downloadedConvertedAt = version;
            // A known article is overwritten inside its existing object and has to be reported
            // with noteChanged. Only a new one goes through addArticle.
            if (library.byId(id)) {
                *library.library().articles.value(id) = *entry;
                library.library().noteChanged(id);
            } else {
                library.library().addArticle(entry);
            }
            library.notifyListeners();
        }
    };

    // Waits for the queued index jobs before searching. A change may not have reached the queue
    // yet, so callers use QTRY_COMPARE after an edit, which runs this whole function again until
    // the answer fits.
    static QStringList found(LibraryIndexer &indexer, const QString &typed)
    {
        velmo::waitFor(indexer.idle());
        return idsOf(velmo::waitFor(indexer.search(typed)));
    }

private Q_SLOTS:
    void followsTheChangeSets()
    {
        Rig rig(QStringLiteral("acct-1"));
        LibraryIndexer indexer(rig.library, rig.store);
        rig.add(QStringLiteral("a1"), QStringLiteral("Mangroves"), {QStringLiteral("Roots hold the silt.")});
        QTRY_COMPARE(found(indexer, QStringLiteral("silt ")), QStringList{"a1"});
        // Replaced on reconversion.
        rig.add(QStringLiteral("a1"), QStringLiteral("Mangroves"), {QStringLiteral("Roots trap sediment.")}, 2);
        QTRY_COMPARE(found(indexer, QStringLiteral("sediment ")), QStringList{"a1"});
        // A plain comparison is enough here: "sediment" has been found, so the replacement is done
        // and the old text must already be gone.
        QCOMPARE(found(indexer, QStringLiteral("silt ")), QStringList{});
        // Highlights and excerpts: text and comment, edited and removed.
        const Highlight h = rig.annotations.addHighlight(QStringLiteral("a1"), Anchor{0, 6, 0, 10}, QStringLiteral("trap"));
        const Work work = rig.annotations.createWork(QStringLiteral("Thesis"), CitationStyle::abnt);
        const Excerpt e = rig.annotations.saveExcerpt(
            Anchor{0, 0, 0, 5}, QStringLiteral("a1"), QStringLiteral("Roots"), work.id, QStringLiteral("cite in chapter two"));
        QTRY_COMPARE(found(indexer, QStringLiteral("chapter ")), QStringList{"a1"});
        rig.annotations.setComment(e.id, QStringLiteral("cite in the introduction"));
        QTRY_COMPARE(found(indexer, QStringLiteral("introduction ")), QStringList{"a1"});
        QCOMPARE(found(indexer, QStringLiteral("chapter ")), QStringList{});
        const IndexResults results = velmo::waitFor(indexer.search(QStringLiteral("trap ")));
        QCOMPARE(results.hits.first().snippets.size(), 2); // the block and the highlight
        rig.annotations.removeHighlight(h.id);
        // The paragraph still contains the word, so the article stays a hit and only the snippet
        // of the highlight disappears.
        QTRY_COMPARE(velmo::waitFor(indexer.search(QStringLiteral("trap "))).hits.first().snippets.size(), 1);
        // Deleted from the library.
        rig.library.library().removeArticle(QStringLiteral("a1"));
        rig.library.notifyListeners();
        QTRY_COMPARE(found(indexer, QStringLiteral("roots ")), QStringList{});
    }

    void theLoadedLibraryIsIndexedAndWipedWithIt()
    {
        Rig rig(QStringLiteral("acct-1"));
        rig.add(QStringLiteral("a1"), QStringLiteral("Dunes"), {QStringLiteral("Wind shapes the sand.")});
        velmo::waitFor(rig.library.persistAndSync());
        {
            // A later start finds the library on disk and indexes it whole.
            LibraryIndexer indexer(rig.library, rig.store);
            // No retry is needed: the article was in the library before the indexer was made, so
            // waiting for it to be idle covers the first full pass.
            QCOMPARE(found(indexer, QStringLiteral("sand ")), QStringList{"a1"});
        }
        QVERIFY(QFile::exists(rig.store->indexFile()));
        // This indexer starts on the index file left by the one above, which was destroyed at the
        // end of its block and so no longer holds the file.
        LibraryIndexer indexer(rig.library, rig.store);
        QCOMPARE(found(indexer, QStringLiteral("wind ")), QStringList{"a1"});
        // Sign-out wipes the library: the index goes with it, and nothing of it comes back.
        velmo::waitFor(rig.store->clear());
        QVERIFY(!QFile::exists(rig.store->indexFile()));
        // The indexer is still alive and the library accepts the new article, yet after the wipe
        // it must neither index it nor create the file again.
        rig.add(QStringLiteral("a2"), QStringLiteral("Cliffs"), {QStringLiteral("Waves cut the rock.")});
        QCOMPARE(found(indexer, QStringLiteral("wind ")), QStringList{});
        QCOMPARE(found(indexer, QStringLiteral("rock ")), QStringList{});
        QVERIFY(!QFile::exists(rig.store->indexFile()));
    }

    void anotherAccountsIndexIsNeverShown()
    {
        Rig rig(QStringLiteral("acct-1"));
        rig.add(QStringLiteral("a1"), QStringLiteral("Dunes"), {QStringLiteral("Wind shapes the sand.")});
        {
            LibraryIndexer indexer(rig.library, rig.store);
            QCOMPARE(found(indexer, QStringLiteral("sand ")), QStringList{"a1"});
        }
        // The same folder now holds another account's library (its file says so).
        rig.library.library().accountId = QStringLiteral("acct-2");
        // The removal is not published by itself. No indexer is listening at this point, so the
        // index on disk still holds the first account's article when the next indexer opens it.
        rig.library.library().removeArticle(QStringLiteral("a1"));
        rig.add(QStringLiteral("b1"), QStringLiteral("Reefs"), {QStringLiteral("Coral builds the reef.")});
        LibraryIndexer indexer(rig.library, rig.store);
        QCOMPARE(found(indexer, QStringLiteral("sand ")), QStringList{});
        QCOMPARE(found(indexer, QStringLiteral("coral ")), QStringList{"b1"});
    }
};

// QTEST_MAIN serves one test class, so this runs two by hand under one application object. Each
// result is the number of failures, and combining them with OR keeps the exit status nonzero if
// either class failed. The blocks destroy the first test object before the second is made.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestLibraryIndex t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestLibraryIndexer t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_library_index.moc"
