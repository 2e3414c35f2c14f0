// Article endpoints over real HTTP with generated PDFs: upload and conversion into the content
// format, files, errors, reconversion, the bibliographic record, reading data, link import and
// isolation between accounts.

#include "data/file_digest.h"
#include "storage/disk_files.h"
#include "http/http_server.h"
#include "pdf_samples.h"
#include "server_fixture.h"

#include <QDir>
#include <QImage>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

// Gives an empty string for a JSON null, number or object, where get<std::string>() alone would
// throw. The tests lean on this when they read members that may be null, such as a block's
// "image".
QString str(const Json &value)
{
    return value.is_string() ? json::toQString(value.get<std::string>()) : QString();
}

// Takes the id from an upload or link import answer. If "id" is not a string the result is empty,
// so paths built from it name no article and the later checks fail.
QString idOf(const HttpResult &r)
{
    return str(r.json()["id"]);
}

// Serves fixed answers for link imports.
class PdfHost
{
public:
    // The handler captures this, so the object has to stay where it was built for as long as the
    // server can call it. A test also has to keep its PdfHost alive until the import has fetched
    // the file.
    explicit PdfHost(QByteArray pdf)
        : m_pdf(std::move(pdf))
        , m_http([this](const server::HttpRequest &r) { return answer(r); })
    {
        // Port 0 lets the system pick a free port, so test programs running at the same time do
        // not collide. The port is known only after this call, which is why url() asks the server
        // for it.
        m_http.listen(QHostAddress::LocalHost, 0);
    }
    [[nodiscard]] QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_http.port()).arg(path);
    }

private:
    // The coroutine never suspends: it builds the answer and returns it in one go. The request is
    // taken by reference, so adding a co_await before the last use of r would require that the
    // caller keeps the request alive across it.
    QCoro::Task<server::HttpResponse> answer(const server::HttpRequest &r)
    {
        server::HttpResponse response;
        if (r.path == QLatin1String("/paper.pdf") || r.path == QLatin1String("/download")) {
            response.contentType = "application/pdf";
            response.body = m_pdf;
        } else if (r.path == QLatin1String("/page.html")) {
            response.contentType = "text/html";
            response.body = "<html><body>not a pdf</body></html>";
        } else if (r.path == QLatin1String("/redirect")) {
            // The target is a relative path, so the importer has to resolve it against this host
            // before it follows it. The "redirect" row in linkImport_data depends on that.
            response.status = 302;
            response.extraHeaders.append(qMakePair(QByteArray("Location"), QByteArray("/paper.pdf")));
        } else {
            // The importer sees this 404 as a failed download, which linkImport expects to come
            // back to the client as 502 with pdf_download_failed and not as a 404 of its own.
            response = server::HttpResponse::error(404, QStringLiteral("not_found"));
        }
        co_return response;
    }

    // Declared before m_http on purpose of lifetime: members are built in this order and destroyed
    // in reverse, so the bytes exist before the server can answer and outlive it.
    QByteArray m_pdf;
    server::HttpServer m_http;
};

// The local disk, except that removals fail (leaving every file) while `stuck` is set: a folder that
// the file system refuses to let go of, which cannot be arranged for real when the tests run as root.
class StuckFiles final : public server::ArticleFiles
{
public:
    // The flag is shared with the test and not copied, because the server owns this object and the
    // test has no other way to reach it. Changing the flag takes effect at the next
    // removeArticle().
    StuckFiles(const QString &root, std::shared_ptr<bool> stuck)
        : m_disk(root)
        , m_stuck(std::move(stuck))
    { }
    void writeOriginal(const QString &id, const QByteArray &bytes) override { m_disk.writeOriginal(id, bytes); }
    QString originalPath(const QString &id) const override { return m_disk.originalPath(id); }
    QString newConversionDir(const QString &id, const QString &name) override
    {
        return m_disk.newConversionDir(id, name);
    }
    QString conversionDir(const QString &id, const QString &name) const override
    {
        return m_disk.conversionDir(id, name);
    }
    void adoptConversion(const QString &id, const QString &name, const QString &staging) override
    {
        m_disk.adoptConversion(id, name, staging);
    }
    void pruneConversions(const QString &id, const std::optional<QString> &keep) override
    {
        m_disk.pruneConversions(id, keep);
    }
    // While the flag is set the && stops before the disk call, so nothing is deleted and the false
    // result reports a failed removal. Once it is cleared, the result is whatever the disk
    // reports.
    bool removeArticle(const QString &id) override { return !*m_stuck && m_disk.removeArticle(id); }
    // Not held back by the flag. If maintenance swept away a folder whose removal is still
    // pending, the check in deleteWithStuckFilesReportsAndRetries that the folder survives
    // maintain() would fail.
    void sweep(const QStringList &known) override { m_disk.sweep(known); }

private:
    server::DiskArticleFiles m_disk;
    std::shared_ptr<bool> m_stuck;
};

} // namespace

// Each test builds its own ServerFixture, and a data driven test builds one per row, so accounts
// and articles do not carry over from one to the next. Qt Test pairs a test with its rows by name:
// linkImport() runs once for each row of linkImport_data(). A failed QCOMPARE or QVERIFY returns
// from the function at once, so the later steps of a test may rely on the earlier checks.
class TestServerArticles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void uploadConvertsIntoContent()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const QByteArray pdf = makeArticlePdf({.lines = {{u"Keywords: reading, machine translation, attention."_qs}}});
        // The name carries folders and a parent step so that the check on "filename" below shows
        // only the last component being kept: "dir/../reading paper.pdf" becomes "reading
        // paper.pdf".
        const HttpResult up = f.upload(a.access, pdf, QStringLiteral("dir/../reading paper.pdf"));
        QCOMPARE(up.status, 201);
        const Json created = up.json();
        // The upload answers before the conversion has run, so the status is still queued and
        // converted_at is null. Anything that needs the content must go through
        // waitForConversion() first.
        QCOMPARE_JSON(created["status"], "queued");
        QCOMPARE_JSON(created["filename"], "reading paper.pdf");
        QVERIFY(created["created_at"].is_number_integer());
        QVERIFY(created["converted_at"].is_null());
        // Storage is charged at upload and by the size of the PDF alone.
        // everyKindCountsAgainstTheQuota finds the same figure after a conversion, so extracted
        // content, figures and cover add nothing.
        QCOMPARE(f.get(QStringLiteral("/me"), a.access).json()["storage_used_bytes"].get<qint64>(), qint64(pdf.size()));

        const QString id = idOf(up);
        const Json article = f.waitForConversion(a.access, id);
        QCOMPARE_JSON(article["status"], "ready");
        QVERIFY(article["error"].is_null());
        QVERIFY(article["converted_at"].is_number_integer());
        // The cover is made by the same conversion as the content, so on a first conversion both
        // times are equal.
        QCOMPARE_JSON(article["cover_at"], article["converted_at"]);
        // The record decodes with the client's own decoder.
        QCOMPARE(Article::fromJson(article).status, ArticleStatus::ready);

        // Bibliographic record from the metadata and the first page.
        const Json &csl = article["csl"];
        QCOMPARE_JSON(csl["title"], "Reading in the Age of Machines");
        QCOMPARE_JSON(article["title"], "Reading in the Age of Machines");
        QCOMPARE(csl["author"].size(), size_t(3));
        QCOMPARE_JSON(csl["author"][0]["family"], "Silva");
        QCOMPARE_JSON(csl["author"][0]["given"], "Ana");
        QCOMPARE_JSON(csl["author"][2]["family"], "Lima");
        QCOMPARE_JSON(csl["issued"]["date-parts"][0][0], 2021);
        QCOMPARE_JSON(csl["DOI"], "10.1234/jrs.2021.001");
        QCOMPARE_JSON(csl["container-title"], "Journal of Reading Studies");
        QCOMPARE_JSON(article["journal"], "Journal of Reading Studies");
        QCOMPARE_JSON(article["csl_incomplete"], false);
        // The keywords are the article's topics.
        QCOMPARE_JSON(article["topics"], Json::array({"reading", "machine translation", "attention"}));

        // Content in reading order.
        const HttpResult content = f.get(QStringLiteral("/articles/%1/content").arg(id), a.access);
        QCOMPARE(content.status, 200);
        const Json c = content.json();
        QCOMPARE_JSON(c["title"], "Reading in the Age of Machines");
        const Json &blocks = c["blocks"];
        qint64 total = 0;
        QStringList listItems;
        QString figure;
        int figureAt = -1;
        QSet<qint64> pages;
        // One pass checks the rules that hold for each block and gathers what the later checks
        // need: the summed weight, the pages seen, the list items in order, and the name and
        // position of the figure.
        for (size_t i = 0; i < blocks.size(); ++i) {
            const Json &b = blocks[i];
            // A block's index is its position in the array. Reading progress is stored as a
            // block_index, so a gap or a reordering here would move saved positions.
            QCOMPARE(b["index"].get<qint64>(), qint64(i));
            // The keys have to be present even when their value is null, so a client can read them
            // without testing for each one.
            for (const char *key : {"index", "type", "text", "image", "level", "page", "weight"})
                QVERIFY2(b.contains(key), key);
            QVERIFY(b["weight"].is_number_integer());
            total += b["weight"].get<qint64>();
            pages.insert(b["page"].get<qint64>());
            const QString type = str(b["type"]);
            const QString text = str(b["text"]);
            const QStringList pageNumbers{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
            // Only a block whose whole text is "1", "2" or "3" counts as a stray page number. A
            // heading such as "1 Introduction" contains a digit but does not match, because
            // contains() on a string list compares entire entries.
            QVERIFY2(!pageNumbers.contains(text.trimmed()), "page numbers are not content");
            if (type == QLatin1String("list_item"))
                listItems << text;
            if (type == QLatin1String("figure")) {
                figure = str(b["image"]);
                figureAt = int(i);
                QCOMPARE(b["page"].get<qint64>(), 2);
            }
            // The weight of a text block is its length in UTF-16 code units, since text is a
            // QString here: "first item of the list" weighs 22. Figures are left out because their
            // weight does not follow from the text.
            if (type != QLatin1String("figure"))
                QCOMPARE(b["weight"].get<qint64>(), qint64(text.size()));
        }
        // The total is the plain sum over all blocks, figures included, so a change to how one
        // kind is weighed has to reach both numbers.
        QCOMPARE(c["total_weight"].get<qint64>(), total);
        QCOMPARE(pages, (QSet<qint64>{1, 2, 3}));
        // The running head comes first, as body text; the title is the first heading, at the top level.
        QCOMPARE_JSON(blocks[0]["text"], "Journal of Reading Studies, vol. 12, 2021");
        QCOMPARE_JSON(blocks[1]["type"], "heading");
        QCOMPARE_JSON(blocks[1]["level"], 1);
        QCOMPARE_JSON(blocks[1]["text"], "Reading in the Age of Machines");
        bool introduction = false;
        for (const Json &b : blocks)
            if (str(b["text"]) == QLatin1String("1 Introduction")) {
                introduction = true;
                QCOMPARE_JSON(b["type"], "heading");
                QCOMPARE_JSON(b["level"], 2);
            }
        QVERIFY(introduction);
        QCOMPARE(listItems, (QStringList{QStringLiteral("first item of the list"), QStringLiteral("second item of the list"),
                                         QStringLiteral("third item of the list")}));
        // This has to come before the caption checks. Without a figure, figureAt stays -1 and
        // size_t(-1) + 1 wraps to 0, so those checks would quietly look at the first block
        // instead. The content is printed on failure to show what was extracted.
        QVERIFY2(!figure.isEmpty(), content.body.constData());
        QCOMPARE_JSON(blocks[size_t(figureAt) + 1]["type"], "caption");
        QCOMPARE_JSON(blocks[size_t(figureAt) + 1]["text"], "Figure 1. Reading time by medium.");
        // Body paragraphs keep their sentences whole across line breaks.
        bool paragraph = false;
        for (const Json &b : blocks)
            paragraph = paragraph || (str(b["type"]) == QLatin1String("paragraph") && str(b["text"]).startsWith(QLatin1String("Paragraph 2.1."))
                                      && str(b["text"]).endsWith(QLatin1String("same font size.")));
        QVERIFY(paragraph);

        // Files.
        const HttpResult asset = f.get(QStringLiteral("/articles/%1/assets/%2").arg(id, figure), a.access);
        QCOMPARE(asset.status, 200);
        QCOMPARE(asset.headers.value("content-type"), QByteArray("image/png"));
        // An image that cannot be decoded has width 0, so this check covers both that the PNG is
        // readable and that the figure was not reduced to a tiny fragment.
        QVERIFY(QImage::fromData(asset.body).width() > 200);
        const HttpResult cover = f.get(QStringLiteral("/articles/%1/cover").arg(id), a.access);
        QCOMPARE(cover.status, 200);
        // Naming the format makes the decoder treat the bytes as JPEG, so a cover in another
        // format yields width 0 and fails along with a cover of the wrong width.
        QCOMPARE(QImage::fromData(cover.body, "JPEG").width(), 480);
        // The stored PDF comes back byte for byte. The duplicate check by digest in
        // sameBytesAnswerTheStoredArticle also depends on the bytes being taken as they were sent.
        QCOMPARE(f.get(QStringLiteral("/articles/%1/pdf").arg(id), a.access).body, pdf);

        const Json list = f.get(QStringLiteral("/articles"), a.access).json();
        QCOMPARE(list.size(), size_t(1));
        // An entry in the list and the single article are the same record in full, so a member
        // added to one answer has to be added to the other.
        QCOMPARE_JSON(list[0], article);
    }

    void recordFromFirstPage_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("copyright");
        QTest::addColumn<int>("year"); // 0: none
        QTest::addColumn<QString>("doi");
        QTest::newRow("copyright line") << "Journal of Reading Studies" << "\u00A9 2019 The authors." << 2019 << QString();
        // Of a range the later year counts, so "2001–2022" must give 2022 and not the first number
        // met.
        QTest::newRow("copyright range") << "Journal of Reading Studies" << "Copyright \u00A9 2001\u20132022 The Foundation."
                                         << 2022 << QString();
        QTest::newRow("year in the running head") << "Reading Letters, 2018, 4(2)" << QString() << 2018 << QString();
        // Only the closing punctuation is cut: "10.5555/abc.123)." loses ")." but keeps the dots
        // inside. The row has no year anywhere, so it also covers a record that has a DOI and is
        // still incomplete.
        QTest::newRow("doi ends before punctuation") << "Journal of Reading Studies" << "See doi:10.5555/abc.123)." << 0
                                                     << "10.5555/abc.123";
    }
    void recordFromFirstPage()
    {
        QFETCH(QString, header);
        QFETCH(QString, copyright);
        QFETCH(int, year);
        QFETCH(QString, doi);
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const QString id = idOf(f.upload(a.access, makeArticlePdf({.pages = 1, .figure = false, .header = header, .copyright = copyright})));
        const Json article = f.waitForConversion(a.access, id);
        const Json &csl = article["csl"];
        // A year of 0 marks a row in which none can be found. The record must then omit "issued"
        // altogether instead of holding a zero or a guess, and is flagged as incomplete.
        if (year) {
            QCOMPARE_JSON(csl["issued"]["date-parts"][0][0], year);
            QCOMPARE_JSON(article["csl_incomplete"], false);
        } else {
            QVERIFY(!csl.contains("issued"));
            QCOMPARE_JSON(article["csl_incomplete"], true);
        }
        // With no DOI in the record the default Json() is null, which str() turns into an empty
        // string, equal to the empty value of the row. Rows without a DOI therefore also check
        // that none was made up.
        QCOMPARE(str(csl.value("DOI", Json())), doi);
    }

    // GET /articles?since=REV answers what changed and what was deleted after that revision, and the
    // revision now; revisions survive a restart, and one the account never reached asks for all.
    void changesSinceRevision()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const Account b = f.signUp(QStringLiteral("bruno@example.org"));
        auto since = [&](qint64 rev, const Account &who) {
            return f.get(QStringLiteral("/articles?since=%1").arg(rev), who.access).json();
        };
        auto ids = [](const Json &answer) {
            QStringList out;
            for (const Json &article : answer["articles"])
                out.append(json::toQString(article["id"].get<std::string>()));
            return out;
        };
        const Json empty = since(0, a);
        // Revision 0 asks for everything, so "full" is true even when there is nothing to send.
        // The account's own revision starts at 0 and has not moved by signing up.
        QCOMPARE_JSON(empty, (Json{{"articles", Json::array()}, {"deleted", Json::array()}, {"rev", 0}, {"full", true}}));

        const QString first = idOf(f.upload(a.access, makeArticlePdf({.pages = 1, .title = QStringLiteral("One")})));
        f.waitForConversion(a.access, first);
        const QString second = idOf(f.upload(a.access, makeArticlePdf({.pages = 1, .title = QStringLiteral("Two")})));
        f.waitForConversion(a.access, second);
        const Json all = since(0, a);
        // Newest upload first. The order is part of the check, because the next comparison holds
        // this answer against the plain list as a whole.
        QCOMPARE(ids(all), (QStringList{second, first}));
        QCOMPARE_JSON(all["full"], true);
        const qint64 r0 = all["rev"].get<qint64>();
        // As the plain list answers them.
        QCOMPARE_JSON(all["articles"], f.get(QStringLiteral("/articles"), a.access).json());

        const Json idle = since(r0, a);
        // Asking with the current revision gives an empty answer with the same revision, and
        // "full" turns false. The client can tell "nothing changed" from "this is all there is",
        // which have the same empty arrays.
        QCOMPARE_JSON(idle, (Json{{"articles", Json::array()}, {"deleted", Json::array()}, {"rev", r0}, {"full", false}}));

        QCOMPARE(f.send("PUT", QStringLiteral("/articles/%1/progress").arg(first),
                     Json{{"block_index", 2}, {"char_offset", 0}, {"percent", 0.5}, {"updated_at", 5}}, a.access).status,
            200);
        const Json read = since(r0, a);
        // Saving a reading position counts as a change of the article, so only the first one comes
        // back, with its whole record and not just the progress.
        QCOMPARE(ids(read), QStringList{first});
        QCOMPARE_JSON(read["articles"][0]["progress"]["block_index"], 2);
        const qint64 r1 = read["rev"].get<qint64>();
        QVERIFY(r1 > r0);

        QCOMPARE(f.request("DELETE", QStringLiteral("/articles/") + second, {}, a.access).status, 200);
        const Json deleted = since(r1, a);
        // A deleted article moves from one array to the other: it must not appear among the
        // changed ones, and only its id is sent, since there is no record left.
        QCOMPARE(ids(deleted), QStringList());
        QCOMPARE(deleted["deleted"].size(), std::size_t(1));
        QCOMPARE_JSON(deleted["deleted"][0], json::toStd(second));
        const qint64 r2 = deleted["rev"].get<qint64>();
        QVERIFY(r2 > r1);
        // Asked from before both, both come.
        const Json both = since(r0, a);
        // From r0 the two changes are added up: the first article was read and the second deleted.
        // The second existed at r0, so a client holding it learns here that it has to drop it.
        QCOMPARE(ids(both), QStringList{first});
        QCOMPARE_JSON(both["deleted"][0], json::toStd(second));

        // Another account's changes are not this one's.
        QCOMPARE(f.upload(b.access, makeArticlePdf({.pages = 1, .title = QStringLiteral("Theirs")})).status, 201);
        // Revisions are counted per account, so an upload by the other one leaves this number
        // where it was. With one counter for the whole server this would be above r2.
        QCOMPARE_JSON(since(r2, a)["rev"], r2);

        f.restart();
        QCOMPARE_JSON(since(r2, a), (Json{{"articles", Json::array()}, {"deleted", Json::array()}, {"rev", r2}, {"full", false}}));
        QCOMPARE(f.send("PUT", QStringLiteral("/articles/%1/state").arg(first),
                     Json{{"state", "read"}, {"updated_at", 6}}, a.access).status,
            200);
        const Json afterRestart = since(r2, a);
        QCOMPARE(ids(afterRestart), QStringList{first});
        // The counter must go on from r2 after the restart. Starting again from 0 would give new
        // changes a number that clients have already passed, and they would never be told of them.
        QVERIFY(afterRestart["rev"].get<qint64>() > r2);

        // A revision never reached (another server's) answers everything.
        const Json unknown = since(r2 + 1000, a);
        // A number ahead of the account's own cannot be answered with a difference, so the answer
        // is the full list, marked as such. An empty difference would leave the client with
        // articles that may not exist here.
        QCOMPARE_JSON(unknown["full"], true);
        QCOMPARE(ids(unknown), QStringList{first});
        QCOMPARE(f.get(QStringLiteral("/articles?since=x"), a.access).detail(), QStringLiteral("invalid_since"));
        QCOMPARE(f.get(QStringLiteral("/articles?since=-1"), a.access).detail(), QStringLiteral("invalid_since"));
    }

    void uploadRefusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        QTest::newRow("not a pdf") << QByteArray("hello, I am text") << 400 << "file_not_pdf";
        QTest::newRow("empty") << QByteArray() << 400 << "file_not_pdf";
        // One byte over the limit: 100 * 1024 * 1024 is 104857600, and the array holds 104857601.
        // It starts with a PDF signature so that the size is the reason for the refusal and not
        // the file type.
        QByteArray big(100 * 1024 * 1024 + 1, '\0');
        big.replace(0, 8, "%PDF-1.4");
        QTest::newRow("over 100 MB") << big << 413 << "file_too_large";
    }
    void uploadRefusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(QString, detail);
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const HttpResult r = f.upload(a.access, bytes);
        QCOMPARE(r.status, status);
        QCOMPARE(r.detail(), detail);
        // A refused upload leaves neither a record nor a folder. Checking only the answer would
        // let a file written before the refusal stay on the disk unnoticed.
        QVERIFY(f.get(QStringLiteral("/articles"), a.access).json().empty());
        QVERIFY(QDir(f.dataDir() + QStringLiteral("/articles")).isEmpty());
    }

    void uploadWithoutFilePart()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        // Two different failures: a body that is not multipart at all lacks the file part, while a
        // body that claims to be multipart but breaks off after its boundary cannot be parsed.
        QCOMPARE(f.request("POST", QStringLiteral("/articles"), "%PDF-1.4", a.access, "application/pdf").detail(),
                 QStringLiteral("file_required"));
        QCOMPARE(f.request("POST", QStringLiteral("/articles"), "--b\r\nbroken", a.access, "multipart/form-data; boundary=b").detail(),
                 QStringLiteral("invalid_multipart"));
    }

    void storageQuota()
    {
        const QByteArray pdf = makeArticlePdf();
        // Room for one and a half PDFs: the first fits and a second does not. With a PDF of 10000
        // bytes the quota is 15000, and the second upload, 17 bytes longer, would bring the total
        // to 20017.
        ServerFixture f([&](server::ServerConfig &c) { c.storageQuotaBytes = pdf.size() * 3 / 2; });
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        QCOMPARE(f.upload(a.access, pdf).status, 201);
        // Other bytes: the same ones again would answer the stored article.
        const HttpResult second = f.upload(a.access, pdf + "\n% another paper\n");
        QCOMPARE(second.status, 413);
        QCOMPARE(second.detail(), QStringLiteral("storage_quota_exceeded"));
        // Quotas are per account.
        const Account b = f.signUp(QStringLiteral("bruno@example.org"));
        QCOMPARE(f.upload(b.access, pdf).status, 201);
    }

    // The same bytes uploaded again to the same account answer the stored article (200, its record
    // as it is now) and store nothing; another account, or a deleted article, makes a new one.
    void sameBytesAnswerTheStoredArticle()
    {
        const QByteArray pdf = makeArticlePdf({.pages = 1});
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const Account b = f.signUp(QStringLiteral("bruno@example.org"));
        const HttpResult first = f.upload(a.access, pdf, QStringLiteral("first.pdf"));
        QCOMPARE(first.status, 201);
        const QString id = idOf(first);
        // The record carries the SHA-256 of the uploaded bytes, which lets a client recognise the
        // file without downloading it.
        QCOMPARE(str(first.json()["sha256"]), sha256Hex(pdf));
        f.waitForConversion(a.access, id);

        const HttpResult again = f.upload(a.access, pdf, QStringLiteral("renamed.pdf"));
        QCOMPARE(again.status, 200);
        // The repeated upload is compared with the record fetched now, not with the answer to the
        // first upload, which still said queued. The new file name "renamed.pdf" is ignored,
        // because the whole record has to match.
        QCOMPARE_JSON(again.json(), f.get(QStringLiteral("/articles/") + id, a.access).json());
        QCOMPARE(f.get(QStringLiteral("/articles"), a.access).json().size(), size_t(1));
        QCOMPARE(f.get(QStringLiteral("/me"), a.access).json()["storage_used_bytes"].get<qint64>(), qint64(pdf.size()));
        // Looks at the disk itself, since a second folder left by the repeated upload would show
        // neither in the list nor in the storage used.
        QCOMPARE(QDir(f.dataDir() + QStringLiteral("/articles")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList{id});

        const HttpResult theirs = f.upload(b.access, pdf);
        QCOMPARE(theirs.status, 201);
        QVERIFY(idOf(theirs) != id);

        QCOMPARE(f.request("DELETE", QStringLiteral("/articles/") + id, {}, a.access).status, 200);
        const HttpResult afterDelete = f.upload(a.access, pdf);
        QCOMPARE(afterDelete.status, 201);
        const QString renewed = idOf(afterDelete);
        // After a deletion the same bytes make a new article with a new id. If the deleted one
        // were still found by its digest, the upload would answer with an article that is gone.
        QVERIFY(renewed != id);

        // Kept in the database across a restart.
        f.restart();
        const HttpResult afterRestart = f.upload(a.access, pdf);
        QCOMPARE(afterRestart.status, 200);
        QCOMPARE(idOf(afterRestart), renewed);
    }

    void conversionFailures_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QString>("error");
        QTest::newRow("scanned") << makeScannedPdf() << "pdf_no_selectable_text";
        // Begins like a PDF, so the upload accepts it and the failure appears only in the
        // conversion. The scanned row is a readable PDF whose pages hold no text to extract, which
        // has its own error code.
        QTest::newRow("broken") << QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog >> broken") << "pdf_read_failed";
    }
    void conversionFailures()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(QString, error);
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        // The upload succeeds for both rows. A conversion failure is reported through the status
        // and error of the article, so a client has to look at the record to see it.
        const QString id = idOf(f.upload(a.access, pdf));
        const Json article = f.waitForConversion(a.access, id);
        QCOMPARE_JSON(article["status"], "error");
        QCOMPARE_JSON(article["error"], json::toStd(error));
        QVERIFY(article["converted_at"].is_null());
        QCOMPARE(f.get(QStringLiteral("/articles/%1/content").arg(id), a.access).detail(), QStringLiteral("article_not_converted"));
        QCOMPARE(f.get(QStringLiteral("/articles/%1/cover").arg(id), a.access).detail(), QStringLiteral("cover_not_found"));
        // The missing conversion is reported before the file name is looked at: with content
        // available, an unknown name like x.png would be a 404, as in filesByBareNameOnly.
        QCOMPARE(f.get(QStringLiteral("/articles/%1/assets/x.png").arg(id), a.access).status, 409);
        // An article that failed may be converted again.
        QCOMPARE(f.send("POST", QStringLiteral("/articles/%1/reconvert").arg(id), Json::object(), a.access).status, 200);
    }

    void reconvertReplacesContent()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const QString id = idOf(f.upload(a.access, makeArticlePdf()));
        const Json first = f.waitForConversion(a.access, id);
        const QString path = QStringLiteral("/articles/%1/reconvert").arg(id);
        const HttpResult again = f.send("POST", path, Json::object(), a.access);
        QCOMPARE(again.status, 200);
        QCOMPARE_JSON(again.json()["status"], "queued");
        // A second request is refused while the first is still queued or running. It has to follow
        // the first one directly: were the conversion to finish in between, the request would be
        // allowed and this check would fail.
        QCOMPARE(f.send("POST", path, Json::object(), a.access).detail(), QStringLiteral("reconvert_not_allowed"));
        // The previous content stays readable while the new conversion runs.
        QCOMPARE(f.get(QStringLiteral("/articles/%1/content").arg(id), a.access).status, 200);
        const Json second = f.waitForConversion(a.access, id);
        QCOMPARE_JSON(second["status"], "ready");
        // Strictly later, not just different, so a client that compares the times can tell that
        // content and cover were replaced even though the PDF is the same.
        QVERIFY(second["converted_at"].get<qint64>() > first["converted_at"].get<qint64>());
        QVERIFY(second["cover_at"].get<qint64>() > first["cover_at"].get<qint64>());
        QCOMPARE(f.get(QStringLiteral("/articles/%1/content").arg(id), a.access).status, 200);
        // Only the current conversion is kept on disk.
        QCOMPARE(QDir(f.dataDir() + QStringLiteral("/articles/") + id).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    }

    void bibliographicRecord()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const QString id = idOf(f.upload(a.access, makeArticlePdf()));
        f.waitForConversion(a.access, id);
        const QString path = QStringLiteral("/articles/%1/csl").arg(id);

        // Sent members replace theirs; the rest gathered automatically stays.
        const HttpResult merged = f.send("PUT", path, Json{{"title", "A Better Title"}, {"author", Json::array({Json{{"family", "Souza"}}})}}, a.access);
        QCOMPARE(merged.status, 200);
        QCOMPARE_JSON(merged.json()["title"], "A Better Title");
        QCOMPARE_JSON(merged.json()["csl"]["DOI"], "10.1234/jrs.2021.001");
        QCOMPARE_JSON(merged.json()["csl"]["author"], Json::array({Json{{"family", "Souza"}}}));
        // Still complete: the title and author sent here join the year gathered from the PDF,
        // which the merge left in place.
        QCOMPARE_JSON(merged.json()["csl_incomplete"], false);

        // "_replace" drops the other gathered data.
        const HttpResult replaced = f.send("PUT", path, Json{{"title", "Only This"}, {"_replace", true}}, a.access);
        QCOMPARE(replaced.status, 200);
        // The stored record is exactly what was sent, without the "_replace" member itself: it
        // steers the request and must not end up in the bibliography.
        QCOMPARE_JSON(replaced.json()["csl"], (Json{{"title", "Only This"}}));
        // The journal of the article follows from the record, so it goes to null when the
        // replacement drops the container title.
        QVERIFY(replaced.json()["journal"].is_null());
        QCOMPARE_JSON(replaced.json()["csl_incomplete"], true);
        // The two refusals differ in kind: an author given as a plain string is valid JSON but not
        // a valid record, while an array in place of the object is already refused as a body.
        QCOMPARE(f.send("PUT", path, Json{{"author", "Silva"}}, a.access).detail(), QStringLiteral("invalid_csl"));
        QCOMPARE(f.request("PUT", path, "[1,2]", a.access).detail(), QStringLiteral("invalid_json"));

        // A new conversion keeps what the user corrected.
        QCOMPARE(f.send("POST", QStringLiteral("/articles/%1/reconvert").arg(id), Json::object(), a.access).status, 200);
        // The whole record has to match, so the conversion may not fill the gaps either: adding
        // back the DOI or the authors it finds in the PDF would undo the replacement.
        QCOMPARE_JSON(f.waitForConversion(a.access, id)["csl"], (Json{{"title", "Only This"}}));
    }

    void readingData()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const QString id = idOf(f.upload(a.access, makeArticlePdf()));
        const QString progressPath = QStringLiteral("/articles/%1/progress").arg(id);
        const Json newer{{"block_index", 7}, {"char_offset", 12}, {"percent", 0.5}, {"updated_at", 2000}};
        QCOMPARE_JSON(f.send("PUT", progressPath, newer, a.access).json(), newer);
        // A stale position does not overwrite the newer one; the answer is what the server keeps.
        const Json stale{{"block_index", 1}, {"char_offset", 0}, {"percent", 0.1}, {"updated_at", 1000}};
        // Time 1000 is older than the stored 2000, so the request succeeds but changes nothing. A
        // device that was offline learns the newer position from the answer instead of getting an
        // error.
        QCOMPARE_JSON(f.send("PUT", progressPath, stale, a.access).json(), newer);
        QCOMPARE_JSON(f.get(QStringLiteral("/articles/") + id, a.access).json()["progress"], newer);
        QCOMPARE(f.send("PUT", progressPath, Json{{"block_index", 1}}, a.access).detail(), QStringLiteral("invalid_progress"));
        // The share read is a fraction, so 1.5 is out of range. The time is newer than the stored
        // one, so the position is refused for its value and not passed over as stale.
        QCOMPARE(f.send("PUT", progressPath, Json{{"block_index", 1}, {"char_offset", 0}, {"percent", 1.5}, {"updated_at", 3000}}, a.access).detail(),
                 QStringLiteral("invalid_progress"));

        const QString statePath = QStringLiteral("/articles/%1/state").arg(id);
        const Json reading{{"state", "reading"}, {"updated_at", 2000}, {"auto", true}};
        QCOMPARE_JSON(f.send("PUT", statePath, reading, a.access).json(), reading);
        QCOMPARE_JSON(f.send("PUT", statePath, Json{{"state", "read"}, {"updated_at", 1500}}, a.access).json(), reading);
        const Json read{{"state", "read"}, {"updated_at", 2500}};
        // The new state replaces the old one as a whole: "auto" was true before, is not sent now,
        // and must be absent from the answer instead of being carried over.
        QCOMPARE_JSON(f.send("PUT", statePath, read, a.access).json(), read);
        QCOMPARE_JSON(f.get(QStringLiteral("/articles/") + id, a.access).json()["reading_state"], read);
        QCOMPARE(f.send("PUT", statePath, Json{{"state", "bogus"}, {"updated_at", 3000}}, a.access).detail(),
                 QStringLiteral("invalid_reading_state"));
        // Without updated_at the server could not decide which of two states is newer, so the time
        // is required and not filled in.
        QCOMPARE(f.send("PUT", statePath, Json{{"state", "read"}}, a.access).detail(), QStringLiteral("invalid_reading_state"));
    }

    void filesByBareNameOnly_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        QTest::newRow("missing asset") << "/assets/nope.png" << 404 << "asset_not_found";
        // The %2F decodes to a slash, giving "../content.json". The name has to be judged after
        // decoding, and the answer is the same as for a file that does not exist. The next row
        // does this with a backslash.
        QTest::newRow("encoded parent") << "/assets/..%2Fcontent.json" << 404 << "asset_not_found";
        QTest::newRow("backslash") << "/assets/..%5Ccontent.json" << 404 << "asset_not_found";
        QTest::newRow("hidden") << "/assets/.content.json" << 404 << "asset_not_found";
        QTest::newRow("nested") << "/assets/a/b.png" << 404 << "asset_not_found";
        QTest::newRow("no name") << "/assets" << 404 << "asset_not_found";
        QTest::newRow("no translation") << "/translation" << 404 << "translation_not_found";
    }
    void filesByBareNameOnly()
    {
        QFETCH(QString, suffix);
        QFETCH(int, status);
        QFETCH(QString, detail);
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        // The article is converted before the request. Otherwise the asset rows would get the 409
        // seen in conversionFailures and never reach the handling of the name.
        const QString id = idOf(f.upload(a.access, makeArticlePdf({.pages = 1, .figure = false})));
        f.waitForConversion(a.access, id);
        const HttpResult r = f.get(QStringLiteral("/articles/") + id + suffix, a.access);
        QCOMPARE(r.status, status);
        QCOMPARE(r.detail(), detail);
    }

    void otherAccountsSeeNothing()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const Account b = f.signUp(QStringLiteral("bruno@example.org"));
        const QString id = idOf(f.upload(a.access, makeArticlePdf()));
        const Json before = f.waitForConversion(a.access, id);
        QString figure;
        const Json content = f.get(QStringLiteral("/articles/%1/content").arg(id), a.access).json();
        for (const Json &block : content["blocks"])
            if (block["image"].is_string())
                figure = str(block["image"]);
        // A real asset name is needed for the list of calls below. With an empty or invented one,
        // the request for the asset could fail for want of the file and prove nothing about the
        // account.
        QVERIFY(!figure.isEmpty());

        // The time lies far in the future so that the write would win over anything stored. If it
        // reached the article it would show in the comparison with "before", where an older time
        // would be dropped as stale and hide the mistake.
        const Json progress{{"block_index", 1}, {"char_offset", 0}, {"percent", 0.1}, {"updated_at", 99999999999999}};
        const QList<std::tuple<QByteArray, QString, QByteArray>> calls = {
            {"GET", QString(), {}},
            {"DELETE", QString(), {}},
            {"POST", QStringLiteral("/reconvert"), "{}"},
            {"POST", QStringLiteral("/translation"), "{}"},
            {"PUT", QStringLiteral("/csl"), R"({"title":"hijacked","_replace":true})"},
            {"PUT", QStringLiteral("/progress"), json::dump(progress)},
            {"PUT", QStringLiteral("/state"), R"({"state":"abandoned","updated_at":99999999999999})"},
            {"GET", QStringLiteral("/content"), {}},
            {"GET", QStringLiteral("/pdf"), {}},
            {"GET", QStringLiteral("/cover"), {}},
            {"GET", QStringLiteral("/assets/") + figure, {}},
            {"GET", QStringLiteral("/translation"), {}},
        };
        // The calls share one article, and the deletion comes second, so had it worked the later
        // calls would no longer test much; the final comparison made by the owner catches that.
        for (const auto &[method, suffix, body] : calls) {
            const HttpResult r = f.request(method, QStringLiteral("/articles/") + id + suffix, body, b.access);
            // The answer is the one given for an id that does not exist, so the other account
            // cannot even learn that the article is there. The method, path and body are printed
            // because the loop would otherwise hide which call failed.
            QVERIFY2(r.status == 404 && r.detail() == QLatin1String("article_not_found"),
                     qPrintable(QString::fromLatin1(method) + u' ' + suffix + u' ' + QString::fromUtf8(r.body)));
        }
        QVERIFY(f.get(QStringLiteral("/articles"), b.access).json().empty());
        QCOMPARE_JSON(f.get(QStringLiteral("/articles/") + id, a.access).json(), before);
        QCOMPARE(f.get(QStringLiteral("/me"), b.access).json()["storage_used_bytes"].get<qint64>(), 0);
    }

    void deleteRemovesArticleAndFiles()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const QString id = idOf(f.upload(a.access, makeArticlePdf({.pages = 1})));
        f.waitForConversion(a.access, id);
        QVERIFY(QDir(f.dataDir() + QStringLiteral("/articles/") + id).exists());
        QCOMPARE(f.request("DELETE", QStringLiteral("/articles/") + id, {}, a.access).status, 200);
        QCOMPARE(f.get(QStringLiteral("/articles/") + id, a.access).detail(), QStringLiteral("article_not_found"));
        // Deleting again is a 404 and not a repeated success, so a client that retries has to
        // accept that answer as done.
        QCOMPARE(f.request("DELETE", QStringLiteral("/articles/") + id, {}, a.access).status, 404);
        QVERIFY(!QDir(f.dataDir() + QStringLiteral("/articles/") + id).exists());
        QCOMPARE(f.get(QStringLiteral("/me"), a.access).json()["storage_used_bytes"].get<qint64>(), 0);

        // Deleted while converting: the finished conversion leaves nothing behind.
        const QString busy = idOf(f.upload(a.access, makeArticlePdf()));
        // Sent without waiting for the conversion, so the article goes away while its conversion
        // is queued or running.
        QCOMPARE(f.request("DELETE", QStringLiteral("/articles/") + busy, {}, a.access).status, 200);
        // The folder may be looked at only when no conversion is pending. Checked earlier, it
        // could be absent for the moment and be created again by the conversion as it finishes.
        QTRY_COMPARE_WITH_TIMEOUT(f.server().pendingConversions(), 0, 60000);
        QVERIFY(!QDir(f.dataDir() + QStringLiteral("/articles/") + busy).exists());
    }

    // A delete whose files cannot be removed says so (202, files pending) instead of a plain success,
    // and the server removes them at a later maintenance; deleting the account does the same.
    void deleteWithStuckFilesReportsAndRetries()
    {
        const auto stuck = std::make_shared<bool>(false);
        // The factory captures the flag by value, that is, as one more owner of the same bool, so
        // the flag stays valid for the server however long it keeps the factory.
        ServerFixture f([stuck](server::ServerConfig &c) {
            c.articleFiles = [stuck](const QString &root) { return std::make_unique<StuckFiles>(root, stuck); };
        });
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const QString id = idOf(f.upload(a.access, makeArticlePdf({.pages = 1})));
        f.waitForConversion(a.access, id);
        const QString folder = f.dataDir() + QStringLiteral("/articles/") + id;

        *stuck = true;
        const HttpResult deleted = f.request("DELETE", QStringLiteral("/articles/") + id, {}, a.access);
        QCOMPARE(deleted.status, 202);
        QCOMPARE_JSON(deleted.json()["files"], "pending_removal");
        // The article is gone for the user at once, even though its folder is still on the disk.
        // Only the removal of the files is put off.
        QCOMPARE(f.get(QStringLiteral("/articles/") + id, a.access).status, 404);
        QVERIFY(QDir(folder).exists());
        f.server().maintain();
        // A maintenance that fails again must keep the removal on its list. Were it forgotten
        // after this attempt, the next one, with the flag cleared, would leave the folder behind.
        QVERIFY(QDir(folder).exists());
        *stuck = false;
        f.server().maintain();
        QVERIFY(!QDir(folder).exists());

        const QString kept = idOf(f.upload(a.access, makeArticlePdf({.pages = 1})));
        f.waitForConversion(a.access, kept);
        *stuck = true;
        const HttpResult gone = f.send("DELETE", QStringLiteral("/me"), Json{{"password", "correct horse"}}, a.access);
        // The same promise for a whole account. The removal has to be remembered apart from the
        // account, because the account no longer exists when maintenance gets to it.
        QCOMPARE(gone.status, 202);
        QCOMPARE_JSON(gone.json()["files"], "pending_removal");
        *stuck = false;
        f.server().maintain();
        QVERIFY(!QDir(f.dataDir() + QStringLiteral("/articles/") + kept).exists());
    }

    // Everything an account stores counts against its quota (the PDF, the CSL record it wrote,
    // annotations, the avatar); each kind is refused with storage_quota_exceeded once full, records
    // beyond their size limit are refused with their own code, and shrinking always works.
    void everyKindCountsAgainstTheQuota()
    {
        const QByteArray pdf = makeArticlePdf({.pages = 1});
        // The quota leaves 30000 bytes beside the PDF. The record, the annotation and the avatar
        // below take a little over 9000 each, 27008 or more together, so less than 3000 stays free
        // and another 9000 cannot fit.
        const qint64 quota = pdf.size() + 30'000;
        ServerFixture f([&](server::ServerConfig &c) {
            c.storageQuotaBytes = quota;
            // Both size limits lie above the 9000 byte texts and below the 25000 byte one, so the
            // first part of the test meets only the quota and the last part only the size limits.
            c.maxCslBytes = 20'000;
            c.maxAnnotationBytes = 20'000;
        });
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const QString id = idOf(f.upload(a.access, pdf));
        f.waitForConversion(a.access, id);
        auto used = [&] { return f.get(QStringLiteral("/me"), a.access).json()["storage_used_bytes"].get<qint64>(); };
        QCOMPARE(used(), qint64(pdf.size()));

        const std::string text(9000, 'x');
        const QString csl = QStringLiteral("/articles/%1/csl").arg(id);
        QCOMPARE(f.send("PUT", csl, Json{{"_replace", true}, {"title", text}}, a.access).status, 200);
        const qint64 withCsl = used();
        // A lower bound and not an exact sum, because the stored record also costs the bytes of
        // its JSON around the text. The avatar further down is stored as plain bytes, so its size
        // is compared exactly.
        QVERIFY(withCsl > qint64(pdf.size()) + 9000);
        const Json work{{"id", "w1"}, {"name", text}, {"style", "apa"}, {"updated_at", 1}};
        QCOMPARE(f.send("PUT", QStringLiteral("/annotations/work/w1"), work, a.access).status, 200);
        const qint64 withWork = used();
        QVERIFY(withWork > withCsl + 9000);
        const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(9000, 'p');
        QCOMPARE(f.request("PUT", QStringLiteral("/me/avatar"), png, a.access, "image/png").status, 200);
        QCOMPARE(used(), withWork + png.size());

        // Full now: growing any kind is refused.
        Json other = work;
        other["id"] = "w2";
        QCOMPARE(f.send("PUT", QStringLiteral("/annotations/work/w2"), other, a.access).detail(),
            QStringLiteral("storage_quota_exceeded"));
        // Merged, not replaced: the long title stays and the note comes on top, about 18000 bytes.
        // That is still under the record limit of 20000, so the quota is what refuses it.
        QCOMPARE(f.send("PUT", csl, Json{{"note", text}}, a.access).detail(), QStringLiteral("storage_quota_exceeded"));
        // Twice the image is 18016 bytes in place of 9008. Even if the old avatar is counted as
        // freed, the growth of 9008 is more than what is left.
        QCOMPARE(f.request("PUT", QStringLiteral("/me/avatar"), png + png, a.access, "image/png").detail(),
            QStringLiteral("storage_quota_exceeded"));
        QCOMPARE(f.upload(a.access, pdf + "\n% another paper\n").detail(), QStringLiteral("storage_quota_exceeded"));
        // Deleting and shrinking always work.
        Json tombstone = work;
        // The tombstone needs a newer time than the stored annotation, as an older one could be
        // passed over as stale. It still carries the long name, so accepting it shows that a
        // deletion is not held to the quota.
        tombstone["updated_at"] = 2;
        tombstone["deleted"] = true;
        QCOMPARE(f.send("PUT", QStringLiteral("/annotations/work/w1"), tombstone, a.access).status, 200);
        QCOMPARE(f.send("PUT", csl, Json{{"_replace", true}, {"title", "Short"}}, a.access).status, 200);
        // The very annotation refused above now fits, which shows that the space was given back
        // and not just that the two requests were accepted.
        QCOMPARE(f.send("PUT", QStringLiteral("/annotations/work/w2"), other, a.access).status, 200);

        // With the avatar and w2 stored, less than 12000 bytes are free, so 25000 would break the
        // quota too. The answers name the size limit, which means that it is checked before the
        // quota.
        const std::string huge(25'000, 'y');
        const HttpResult bigRecord = f.send("PUT", QStringLiteral("/annotations/work/w3"),
            Json{{"id", "w3"}, {"name", huge}, {"style", "apa"}, {"updated_at", 1}}, a.access);
        QCOMPARE(bigRecord.status, 413);
        QCOMPARE(bigRecord.detail(), QStringLiteral("annotation_too_large"));
        const HttpResult bigCsl = f.send("PUT", csl, Json{{"title", huge}}, a.access);
        QCOMPARE(bigCsl.status, 413);
        QCOMPARE(bigCsl.detail(), QStringLiteral("csl_too_large"));
    }

    void linkImport_data()
    {
        QTest::addColumn<QString>("link"); // "@" stands for the local PDF host
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        QTest::newRow("pdf") << "@/paper.pdf" << 201 << QString();
        // The file name is expected to be paper.pdf here as well, so it comes from the address
        // reached after the redirect and not from the link that was sent.
        QTest::newRow("redirect") << "@/redirect" << 201 << QString();
        QTest::newRow("html page") << "@/page.html" << 400 << "link_not_pdf";
        // The host answers 404, but the client gets 502: its own request was in order and the
        // failure lies with the other server. The page that is no PDF is a 400, since there the
        // link itself is the wrong one.
        QTest::newRow("missing") << "@/missing" << 502 << "pdf_download_failed";
        QTest::newRow("ftp") << "ftp://example.org/a.pdf" << 400 << "invalid_link";
        QTest::newRow("not a link") << "just words" << 400 << "invalid_link";
        QTest::newRow("credentials") << "http://user:pw@example.org/a.pdf" << 400 << "invalid_link";
    }
    void linkImport()
    {
        QFETCH(QString, link);
        QFETCH(int, status);
        QFETCH(QString, detail);
        const QByteArray pdf = makeArticlePdf({.pages = 1});
        PdfHost host(pdf);
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        // The rows are built before any host is running and cannot know its port, so the address
        // is put in here: "@/paper.pdf" loses its first character and url() adds host and port to
        // the rest.
        if (link.startsWith(u'@'))
            link = host.url(link.mid(1));
        const HttpResult r = f.send("POST", QStringLiteral("/articles/from-url"), Json{{"pdf_url", json::toStd(link)}}, a.access);
        QCOMPARE(r.status, status);
        QCOMPARE(r.detail(), detail);
        if (status == 201) {
            QCOMPARE_JSON(r.json()["filename"], "paper.pdf");
            QCOMPARE_JSON(r.json()["status"], "queued");
            QCOMPARE_JSON(f.waitForConversion(a.access, idOf(r))["status"], "ready");
            QCOMPARE(f.get(QStringLiteral("/articles/%1/pdf").arg(idOf(r)), a.access).body, pdf);
            // The same PDF again, by link or by upload, is the article already there.
            const HttpResult again
                = f.send("POST", QStringLiteral("/articles/from-url"), Json{{"pdf_url", json::toStd(link)}}, a.access);
            QCOMPARE(again.status, 200);
            QCOMPARE(idOf(again), idOf(r));
            QCOMPARE(f.upload(a.access, pdf).status, 200);
        }
    }

    void linkImportSizeLimit()
    {
        const QByteArray pdf = makeArticlePdf({.pages = 1});
        PdfHost host(pdf);
        // One byte less than the file, so the smallest possible excess is refused. The limit is
        // the one for uploads, and a link import must not be a way around it.
        ServerFixture f([&](server::ServerConfig &c) { c.maxPdfBytes = pdf.size() - 1; });
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const HttpResult r = f.send("POST", QStringLiteral("/articles/from-url"),
                                    Json{{"pdf_url", json::toStd(host.url(QStringLiteral("/paper.pdf")))}}, a.access);
        QCOMPARE(r.status, 413);
        QCOMPARE(r.detail(), QStringLiteral("file_too_large"));
        QVERIFY(f.get(QStringLiteral("/articles"), a.access).json().empty());
    }

    void linkImportRefusesPrivateAddresses()
    {
        PdfHost host(makeArticlePdf({.pages = 1}));
        // The other import tests fetch from this machine and need private addresses to be allowed,
        // so the setting is turned off just for this one.
        ServerFixture f([](server::ServerConfig &c) { c.allowPrivateFetch = false; });
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        // The first two addresses lead to a running host with a real PDF, so the refusal cannot be
        // mistaken for a failed download. The second has a name and not a number, so it is private
        // only once resolved. The rest cover a private network, the IPv6 loopback and a link-local
        // address.
        for (const QString &link : {host.url(QStringLiteral("/paper.pdf")),
                                    host.url(QStringLiteral("/paper.pdf")).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")),
                                    QStringLiteral("http://10.1.2.3/a.pdf"), QStringLiteral("http://[::1]/a.pdf"),
                                    QStringLiteral("http://169.254.169.254/latest/meta-data")}) {
            const HttpResult r = f.send("POST", QStringLiteral("/articles/from-url"), Json{{"pdf_url", json::toStd(link)}}, a.access);
            QCOMPARE(r.status, 400);
            QCOMPARE(r.detail(), QStringLiteral("invalid_link"));
        }
        QVERIFY(f.get(QStringLiteral("/articles"), a.access).json().empty());
    }

    void laterFeaturesAnswerClearly()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const QString id = idOf(f.upload(a.access, makeArticlePdf({.pages = 1})));
        // A query of one letter is refused for its length, so the test does not depend on the
        // outside source named in the request.
        QCOMPARE(f.get(QStringLiteral("/search?q=r&sources=crossref"), a.access).detail(), QStringLiteral("search_too_short"));
        QCOMPARE(f.get(QStringLiteral("/works/w1/export?format=docx&comments=0"), a.access).detail(),
                 QStringLiteral("work_not_found"));
        QCOMPARE(f.get(QStringLiteral("/nothing/here"), a.access).status, 404);
        // The path exists but not for this method, which has its own answer, apart from the 404
        // for an unknown path above.
        QCOMPARE(f.request("PATCH", QStringLiteral("/articles"), "{}", a.access).detail(), QStringLiteral("method_not_allowed"));
        // Nothing here needs the content; the wait lets the conversion end before the fixture is
        // taken down.
        f.waitForConversion(a.access, id);
    }
};

QTEST_MAIN(TestServerArticles)
#include "tst_server_articles.moc"
