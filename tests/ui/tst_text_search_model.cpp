// The search of all text as a view model, on a real index: rows by article that follow the index
// (an article that arrives is one row inserted, never a reset), the last query typed is the one
// shown, and a query with nothing searchable shows nothing.

#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "state/library_controller.h"
#include "state/library_indexer.h"
#include "text_search_model.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using namespace std::chrono_literals;

class TestTextSearchModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::shared_ptr<ApiClient> m_api = std::make_shared<ApiClient>(QUrl(QStringLiteral("http://127.0.0.1:9")),
        QStringLiteral("tok"), ApiClient::UnauthorizedHandler{}, ApiTimeouts{300ms, 300ms});
    std::shared_ptr<LocalStore> m_store = std::make_shared<LocalStore>(m_dir.path() + QStringLiteral("/library"));

    void add(LibraryController &library, const QString &id, const QString &text)
    {
        QDir().mkpath(m_store->articleDir(id));
        QFile file(m_store->contentFile(id));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const Json block{{"index", 0}, {"type", "paragraph"}, {"text", text.toStdString()}, {"weight", 1}};
        file.write(QByteArray::fromStdString(Json{{"total_weight", 1}, {"blocks", Json::array({block})}}.dump()));
        file.close();
        Article a;
        a.id = id;
        a.filename = id + QStringLiteral(".pdf");
        a.title = QStringLiteral("Article ") + id;
        a.status = ArticleStatus::ready;
        auto entry = std::make_shared<LocalArticle>(a);
        entry->downloadedConvertedAt = 1;
        library.library().addArticle(entry);
        library.notifyListeners();
    }

    static QStringList keys(const RowListModel &model)
    {
        QStringList out;
        for (const QVariantHash &row : model.rows())
            out.append(row.value(QStringLiteral("key")).toString());
        return out;
    }

private Q_SLOTS:
    void rowsFollowTheIndex()
    {
        LibraryController library(m_api, m_store);
        velmo::waitFor(library.init());
        LibraryIndexer indexer(library, m_store);
        add(library, QStringLiteral("a1"), QStringLiteral("Peat bogs hold water and carbon."));
        add(library, QStringLiteral("a2"), QStringLiteral("Seagrass meadows hold sediment."));
        TextSearchModel search;
        QAbstractItemModelTester tester(search.results(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(search.results(), &QAbstractItemModel::modelAboutToBeReset);
        search.setControllers(&library, &indexer);

        search.setQuery(QStringLiteral("hol"));
        QTRY_COMPARE(search.total(), 2);
        QVERIFY(search.done());
        // Typing on: what shows is the answer to the last query.
        search.setQuery(QStringLiteral("hold"));
        search.setQuery(QStringLiteral("hold wat"));
        QTRY_COMPARE(keys(*search.results()), QStringList{"a1"});
        QCOMPARE(search.total(), 1);
        QVERIFY(search.results()->value(QStringLiteral("a1"), QStringLiteral("snippets"))
                    .toList()
                    .first()
                    .toMap()
                    .value(QStringLiteral("text"))
                    .toString()
                    .contains(QStringLiteral("<b>hold</b> <b>water</b>")));

        // An article that arrives with the words: one row inserted.
        QSignalSpy inserted(search.results(), &QAbstractItemModel::rowsInserted);
        add(library, QStringLiteral("a3"), QStringLiteral("Mangroves hold water in their roots."));
        QTRY_COMPARE(search.total(), 2);
        QCOMPARE(inserted.size(), 1);
        QVERIFY(keys(*search.results()).contains(QStringLiteral("a3")));

        // A deleted article leaves at once, before the index catches up.
        library.library().removeArticle(QStringLiteral("a1"));
        library.notifyListeners();
        QTRY_VERIFY(!keys(*search.results()).contains(QStringLiteral("a1")));

        // Nothing searchable: no rows and no answer awaited.
        search.setQuery(QStringLiteral(" - "));
        QCOMPARE(search.results()->rowCount(), 0);
        QVERIFY(!search.done());
        QCOMPARE(resets.size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!library.syncing(), 5000);
    }
};

QTEST_MAIN(TestTextSearchModel)
#include "tst_text_search_model.moc"
