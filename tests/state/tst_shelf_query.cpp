/*
 * Runs the shelf's folding, filter and option-list functions on small in-memory shelves and
 * compares the results, order included. Most tests build articles with make, pass them through
 * applyShelf and reduce the answer to ids. Each query is derived from initialShelfQuery through
 * copyWith, so a case turns on just the criterion it names. Slots ending in _data feed rows to the
 * slot of the same name, which Qt Test runs once per row.
 */
#include "state/shelf_query.h"
#include "test_support.h"

#include <QTest>

using namespace velmo;

namespace {

// The tests fill this by position, so the field order is part of every call. An empty {} in the
// place of title, publisher or journal leaves that optional unset.
struct Shape
{
    QString id;
    std::optional<QString> title;
    QString filename = QStringLiteral("file.pdf");
    std::optional<QString> publisher;
    std::optional<QString> journal;
    QStringList topics;
};

// Article fields not copied here keep their defaults, so a fresh article carries no reading mark
// until a test sets one.
LocalArticlePtr make(const Shape &s)
{
    Article a;
    a.id = s.id;
    a.title = s.title;
    a.filename = s.filename;
    a.publisher = s.publisher;
    a.journal = s.journal;
    a.topics = s.topics;
    return std::make_shared<LocalArticle>(a);
}

// Keeps the order of the list, so comparing against expected ids checks the sequence as well as
// the membership.
QStringList ids(const QList<LocalArticlePtr> &list)
{
    QStringList out;
    for (const auto &e : list)
        out << e->meta.id;
    return out;
}

// The accent is a separate U+0301 after a plain e, which makes six UTF-16 units where the
// precomposed spelling has five.
const QString combiningCafes = QStringLiteral("cafe\u0301s");

} // namespace

class TestShelfQuery : public QObject
{
    Q_OBJECT

private slots:
    void foldText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("accents and case") << "CAFÉ Ação Über" << "cafe acao uber";
        QTest::newRow("whole table") << "áàâãäéèêëíìîïóòôõöúùûüçñ" << "aaaaaeeeeiiiiooooouuuucn";
        QTest::newRow("outside the table") << "ýøåß" << "ýøåß";
        QTest::newRow("combining mark kept") << combiningCafes << combiningCafes;
        // The bold A and the emoji are surrogate pairs. Folding has to pass both halves through
        // while still changing the É after them.
        QTest::newRow("astral plane untouched") << "𝐀 😀 É" << "𝐀 😀 e";
    }
    void foldText()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The qualifier is needed because the slot of the same name hides the free function inside
        // this class.
        const QString folded = velmo::foldText(input);
        QCOMPARE(folded, expected);
        // Folding replaces unit for unit, so positions in the folded text stay valid in the
        // lowercased text.
        QCOMPARE(folded.size(), input.toLower().size());
    }

    void textFilter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << "" << QStringList({"cafe", "caps", "cafeteria", "combining", "file", "blank"});
        QTest::newRow("white space only") << "  \t " << QStringList({"cafe", "caps", "cafeteria", "combining", "file", "blank"});
        // The decomposed title starts with the letters c, a, f, e, so a bare "cafe" finds it too.
        QTest::newRow("folded") << "cafe" << QStringList({"cafe", "caps", "cafeteria", "combining"});
        // No title ends in a space, so these matches depend on the query being trimmed before the
        // search.
        QTest::newRow("accent and trailing space") << "Café " << QStringList({"cafe", "caps", "cafeteria", "combining"});
        // The decomposed title has U+0301 between e and s, so the plain letters "cafes" never
        // occur in it as one run.
        QTest::newRow("combining stays apart") << "cafes" << QStringList();
        QTest::newRow("file name without ending") << "deep_learning" << QStringList({"file"});
        // Lowercased, the whole file name would contain this text. The empty result shows that the
        // ending is removed before matching.
        QTest::newRow("ending is not searched") << "learning.pdf" << QStringList();
        // A title of three spaces counts as missing, so the search falls back to the file name
        // "Notes.pdf".
        QTest::newRow("blank title uses file name") << "notes" << QStringList({"blank"});
    }
    void textFilter()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const QList<LocalArticlePtr> shelf = {
            make({"cafe", QStringLiteral("Café")}),
            make({"caps", QStringLiteral("CAFÉ")}),
            make({"cafeteria", QStringLiteral("Cafeteria")}),
            make({"combining", combiningCafes}),
            make({"file", std::nullopt, QStringLiteral("Deep_Learning.PDF")}),
            make({"blank", QStringLiteral("   "), QStringLiteral("Notes.pdf")}),
        };
        QCOMPARE(ids(applyShelf(shelf, initialShelfQuery.copyWith({.text = query}))), expected);
    }

    void sourceAndTopicFilters()
    {
        const QList<LocalArticlePtr> shelf = {
            make({"springer-nature", {}, "a.pdf", QStringLiteral("Springer"), QStringLiteral("Nature"), {"IA"}}),
            make({"springer", {}, "b.pdf", QStringLiteral("Springer"), std::nullopt, {"ia"}}),
            make({"journal-only", {}, "c.pdf", std::nullopt, QStringLiteral("Nature"), {"IA explicável"}}),
            make({"bare", {}, "d.pdf"}),
        };
        // Starts from the initial query on each call, so criteria from one case don't carry over
        // into the next.
        auto with = [&](ShelfQuery::Changes changes) { return ids(applyShelf(shelf, initialShelfQuery.copyWith(changes))); };
        // An unset publisher puts no limit on the publisher once a journal is given: the article
        // with Springer and the one without both match.
        QCOMPARE(with({.source = SourceFilter{std::nullopt, QStringLiteral("Nature")}}),
                 QStringList({"springer-nature", "journal-only"}));
        QCOMPARE(with({.source = SourceFilter{QStringLiteral("Springer"), std::nullopt}}),
                 QStringList({"springer-nature", "springer"}));
        // A source filter that is present but empty selects articles with neither publisher nor
        // journal. That differs from having no source filter, which lets the whole shelf through.
        QCOMPARE(with({.source = SourceFilter{}}), QStringList({"bare"}));
        QCOMPARE(with({.source = SourceFilter{QStringLiteral("springer"), std::nullopt}}), QStringList());
        // Topics match whole and case-sensitively: neither "ia" nor "IA explicável" satisfies
        // "IA".
        QCOMPARE(with({.topic = QStringLiteral("IA")}), QStringList({"springer-nature"}));
    }

    // An article's own mark takes precedence over meta.readingState, which is used when there is
    // no such mark. With neither, the article counts as notStarted.
    void stateFilterUsesCurrentState()
    {
        LocalArticlePtr unmarked = make({"unmarked"});
        LocalArticlePtr localRead = make({"local-read"});
        localRead->meta.readingState = ReadingMark{ReadingState::notStarted, 1, false};
        localRead->mark = ReadingMark{ReadingState::read, 2, false};
        LocalArticlePtr serverWant = make({"server-want"});
        serverWant->meta.readingState = ReadingMark{ReadingState::want, 1, false};
        const QList<LocalArticlePtr> shelf = {unmarked, localRead, serverWant};
        auto withState = [&](ReadingState s) {
            return ids(applyShelf(shelf, initialShelfQuery.copyWith({.state = s})));
        };
        QCOMPARE(withState(ReadingState::notStarted), QStringList({"unmarked"}));
        QCOMPARE(withState(ReadingState::read), QStringList({"local-read"}));
        QCOMPARE(withState(ReadingState::want), QStringList({"server-want"}));
        // The article is read and the query asks for want, yet it matches, because this function
        // leaves the state criterion out.
        QVERIFY(matchesExceptState(*localRead, initialShelfQuery.copyWith({.state = ReadingState::want})));
    }

    void copyWith()
    {
        // All four fields are set, so a copy that loses one of them can't compare equal.
        const ShelfQuery full{QStringLiteral("x"), ReadingState::read, SourceFilter{QStringLiteral("P"), std::nullopt},
                              QStringLiteral("t")};
        QCOMPARE(full.copyWith(), full);
        // An explicit nullopt means "keep" for text, whereas for topic, state and source it means
        // "clear". Fields left out of the braces are kept in either case.
        QCOMPARE(full.copyWith({.text = std::nullopt}), full);
        const ShelfQuery noTopic = full.copyWith({.topic = std::nullopt});
        QVERIFY(!noTopic.topic);
        QCOMPARE(noTopic.text, full.text);
        QCOMPARE(noTopic.state, full.state);
        QCOMPARE(noTopic.source, full.source);
        QVERIFY(!full.copyWith({.state = std::nullopt, .source = std::nullopt}).state);
        // An empty SourceFilter is a value of its own and must survive as a set optional instead
        // of being taken for a cleared one.
        QCOMPARE(full.copyWith({.source = SourceFilter{}}).source, std::optional<SourceFilter>(SourceFilter{}));
    }

    void topicOptions()
    {
        const QList<LocalArticlePtr> shelf = {
            make({"1", {}, "a.pdf", {}, {}, {"Zeta", "alpha", "Zeta"}}),
            make({"2", {}, "b.pdf", {}, {}, {"alpha", "beta"}}),
            make({"3", {}, "c.pdf", {}, {}, {"Zeta"}}),
            make({"4", {}, "d.pdf", {}, {}, {"beta"}}),
        };
        // Repeats within one article count: Zeta occurs twice in the first and once in the third,
        // giving 3. The tie at 2 puts alpha before beta.
        const QList<TopicOption> expected = {{3, "Zeta"}, {2, "alpha"}, {2, "beta"}};
        QCOMPARE(velmo::topicOptions(shelf), expected);
        // Equal counts in code-unit order: capitals first.
        QCOMPARE(velmo::topicOptions({make({"x", {}, "x.pdf", {}, {}, {"alpha", "Zeta"}})}),
                 (QList<TopicOption>{{1, "Zeta"}, {1, "alpha"}}));
    }

    void sourceOptions()
    {
        const QList<LocalArticlePtr> shelf = {
            make({"1", {}, "a.pdf", QStringLiteral("springer"), QStringLiteral("Nature")}),
            make({"2", {}, "b.pdf", QStringLiteral("Elsevier"), QStringLiteral("cell")}),
            make({"3", {}, "c.pdf", QStringLiteral("Elsevier")}),
            make({"4", {}, "d.pdf", std::nullopt, QStringLiteral("Nature")}),
            make({"5", {}, "e.pdf"}),
        };
        // An article with both fields counts once under its publisher and once under its journal.
        // Publishers come first, then journals, then the bucket for articles with neither. Names
        // sort without regard to case or count: cell with 1 precedes Nature with 2.
        const QList<SourceOption> expected = {
            {2, std::nullopt, QStringLiteral("Elsevier")},
            {1, std::nullopt, QStringLiteral("springer")},
            {1, QStringLiteral("cell"), std::nullopt},
            {2, QStringLiteral("Nature"), std::nullopt}, // the journal-only article counts under its journal
            {1, std::nullopt, std::nullopt},
        };
        QCOMPARE(velmo::sourceOptions(shelf), expected);
        QVERIFY(velmo::sourceOptions({}).isEmpty());
        // The one article yields a publisher row and a journal row. The bucket without a source is
        // left out when nothing falls into it.
        const QList<SourceOption> noBucket = velmo::sourceOptions({shelf[0]});
        QCOMPARE(noBucket.size(), 2);
        QVERIFY(noBucket.last().journal);
    }

    void sourceFilterLabel()
    {
        QCOMPARE(SourceFilter{}.label("en"), QStringLiteral("No journal"));
        QCOMPARE(SourceFilter{}.label("pt"), QStringLiteral("Sem revista"));
        // The journal is preferred over the publisher as label. The extra parentheses keep the
        // comma inside the braces from splitting the macro's arguments.
        QCOMPARE((SourceFilter{QStringLiteral("P"), QStringLiteral("J")}.label("en")), QStringLiteral("J"));
        QCOMPARE((SourceFilter{QStringLiteral("P"), std::nullopt}.label("pt")), QStringLiteral("P"));
    }
};

QTEST_GUILESS_MAIN(TestShelfQuery)
#include "tst_shelf_query.moc"
