// The collections screens offscreen (any QML warning fails), driven by their keys on real
// controllers: the empty view creating a collection through the sheet, the column rule, a
// collection's page with rename and delete (closing once), a page covered by another when its
// collection goes, and the add-to-collection sheet with "+ New collection".

#include "collection_screen_model.h"
#include "collections_rig.h"
#include "qml_harness.h"
#include "ui_input.h"
#include "velmo_theme.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace velmo;
using velmo::test::CollectionsRig;
using velmo::test::QmlHarness;

namespace {

// Each test builds its own CollectionsRig, loads a small QML window through the harness, gives the
// rig's library and annotations to the page or sheet under test, then clicks and types by key and
// compares both the screen and the stored collections. showView and showStack load the window
// first and set the controllers after, because the model belongs to the loaded QML. The harness is
// shared by init, the test and cleanup, which takes its warnings, so a test whose own checks pass
// still fails when QML complained. Changes that reach the screen through the event loop are
// awaited with the QTRY macros, and plain checks follow once the awaited state is there.
QQuickItem *shown(QObject *root, const QString &key)
{
    QQuickItem *item = QmlHarness::find(root, key);
    // An item without width or height counts as not shown, as one is before its layout has run.
    // The null result lets QTRY_VERIFY keep polling.
    return item && item->isVisible() && item->width() > 0 && item->height() > 0 ? item : nullptr;
}

// Clicks the item with `key` once it is laid out, enabled and inside its window.
void tap(QObject *root, const QString &key)
{
    // Declared outside the lambda, which assigns it on each poll, so the item clicked below is the
    // one the last poll accepted.
    QQuickItem *item = nullptr;
    const auto placed = [&] {
        item = QmlHarness::find(root, key);
        // A disabled item is refused too, so tapping a save button waits until the form allows
        // saving.
        if (!item || !item->isVisible() || item->width() <= 0 || !item->window() || !item->isEnabled())
            return false;
        // The centre is what must lie in the window, so a partly clipped item can pass. In a
        // window 1200 wide, an item 100 wide at x 1180 has its centre at 1230 and is refused until
        // it moves in.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        return QRectF(QPointF(0, 0), item->window()->size()).contains(centre);
    };
    // A timeout records a failure that names the key and, by default, returns from tap alone: the
    // calling test goes on with its next line.
    QTRY_VERIFY2(placed(), qPrintable(key));
    QmlHarness::click(item);
}

// Sends one key click per character to the window, so the text goes to whichever item has the
// focus. toLatin1 gives 0 for a character outside Latin-1, so the text must stay within it.
void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// Replaces what the field holds: the tap focuses it, select all and Backspace empty it, and then
// the text is typed. Without the emptying, two blanks typed into a field with "Thesis" would leave
// a name that is not blank.
void typeInto(QObject *root, const QString &key, const QString &text)
{
    tap(root, key);
    QQuickItem *field = QmlHarness::find(root, key);
    // Key events go to the focused item, so keys sent before the focus arrives would miss the
    // field.
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keySequence(field->window(), QKeySequence::SelectAll);
    QTest::keyClick(field->window(), Qt::Key_Backspace);
    typeText(field->window(), text);
}

// A missing item gives "<missing key>" instead of an empty string, so a failed comparison tells an
// absent item from an empty text and names the key.
QString textOf(QObject *root, const QString &key)
{
    QQuickItem *item = QmlHarness::find(root, key);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(key);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with init and cleanup around
// each test and each row of its data. A slot ending in _data supplies the rows for the test of the
// same name.
class TestCollectionsScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first window is loaded. The theme is one shared object, so the fonts
    // and the zero animation duration set here hold for all the tests.
    void initTestCase()
    {
        VelmoTheme::loadFonts();
        VelmoTheme::instance()->setAnimationDuration(0);
    }
    // A new harness for each run, so warnings from one test or data row are not counted against
    // the next.
    void init() { m_harness = std::make_unique<QmlHarness>(); }
    void cleanup()
    {
        // The warnings are taken before the reset, because the harness that collected them goes
        // away with it. The check comes last, since a failing QVERIFY2 returns at once and would
        // skip a reset placed after it.
        const QStringList warnings = m_harness ? m_harness->takeWarnings() : QStringList();
        m_harness.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // Empty state -> "+ New collection" -> name, colour, one article -> Create: the card shows.
    void emptyViewCreatesACollection()
    {
        CollectionsRig rig;
        QObject *window = showView(rig, 1200);
        QVERIFY(shown(window, QStringLiteral("collections-empty")));
        tap(window, QStringLiteral("collections-empty-new"));
        QTRY_VERIFY(shown(window, QStringLiteral("new-collection-sheet")));
        QCOMPARE(textOf(window, QStringLiteral("collection-sheet-title")), QStringLiteral("New collection"));
        QVERIFY(!QmlHarness::find(window, QStringLiteral("collection-save"))->isEnabled());
        // The name field has the focus at once when creating.
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("collection-name"))->hasActiveFocus());
        typeText(QmlHarness::windowOf(window), QStringLiteral("   "));
        // The blanks are in the field, and a blank name still cannot be saved.
        QCOMPARE(textOf(window, QStringLiteral("collection-name")), QStringLiteral("   "));
        QVERIFY(!QmlHarness::find(window, QStringLiteral("collection-save"))->isEnabled());
        typeInto(window, QStringLiteral("collection-name"), QStringLiteral("Field notes"));
        // Teal is the colour the sheet starts with, before any is tapped. Purple has to replace
        // it, not join it, which is why both are checked after the tap.
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("color-teal"))->property("chosen").toBool());
        tap(window, QStringLiteral("color-purple"));
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("color-purple"))->property("chosen").toBool());
        QVERIFY(!QmlHarness::find(window, QStringLiteral("color-teal"))->property("chosen").toBool());
        tap(window, QStringLiteral("collection-article-a3"));
        QTRY_COMPARE(textOf(window, QStringLiteral("collection-chosen")), QStringLiteral("1 chosen"));
        // The name, colour and article so far live only in the sheet: nothing may reach the
        // controller before the save button is tapped.
        QVERIFY(rig.annotations.collections().isEmpty());
        tap(window, QStringLiteral("collection-save"));

        QTRY_COMPARE(rig.annotations.collections().size(), 1);
        // The new collection's id is not known to the test beforehand, so it is read from the
        // stored collection and then used to build the key of its card.
        const Collection made = rig.annotations.collections().first();
        QCOMPARE(made.name, QStringLiteral("Field notes"));
        QCOMPARE(made.color, CollectionColor::purple);
        QCOMPARE(made.articleIds, QStringList{"a3"});
        QTRY_VERIFY(shown(window, QStringLiteral("collection-card-") + made.id));
        QCOMPARE(textOf(window, QStringLiteral("collections-summary")), QStringLiteral("1 collection · 1 article"));
        // Uses find and not shown: the sheet has to be gone from the window, not merely hidden.
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("new-collection-sheet")));
    }

    // The widths 999 and 1000 lie on either side of the step from 2 columns to 5. The second is
    // reached by resizing the open window, so this also shows that the count follows a resize and
    // is not fixed at loading.
    void columnRule()
    {
        CollectionsRig rig;
        // With no collection the view shows its empty state, so one is made to have a grid to
        // measure.
        rig.annotations.createCollection(QStringLiteral("One"), CollectionColor::teal, {});
        QObject *window = showView(rig, 999);
        QQuickItem *grid = QmlHarness::find(window, QStringLiteral("collections-view"));
        QTRY_COMPARE(grid->property("columns").toInt(), 2);
        QmlHarness::windowOf(window)->setWidth(1000);
        QTRY_COMPARE(grid->property("columns").toInt(), 5);
    }

    // Rename through the dialog (blank names refused), then delete: the page leaves once.
    void pageRenameAndDelete()
    {
        CollectionsRig rig;
        const QString id = rig.annotations.createCollection(QStringLiteral("Thesis"), CollectionColor::orange,
            {QStringLiteral("a1"), QStringLiteral("a2")}, QStringLiteral("Chapter two"));
        QObject *window = showStack(rig, id);
        QTRY_COMPARE(textOf(window, QStringLiteral("collection-title")), QStringLiteral("Thesis"));
        QCOMPARE(textOf(window, QStringLiteral("collection-description")), QStringLiteral("Chapter two"));
        // The count covers the collection's own articles: of a1 and a2, one is read in the rig's
        // library, which gives "1 of 2 read".
        QCOMPARE(textOf(window, QStringLiteral("collection-read-line")), QStringLiteral("1 of 2 read"));
        QTRY_VERIFY(shown(window, QStringLiteral("shelf-grid")));

        tap(window, QStringLiteral("collection-menu"));
        tap(window, QStringLiteral("collection-rename"));
        QTRY_VERIFY(shown(window, QStringLiteral("rename-collection-dialog")));
        QCOMPARE(textOf(window, QStringLiteral("rename-collection-field")), QStringLiteral("Thesis"));
        typeInto(window, QStringLiteral("rename-collection-field"), QStringLiteral("  "));
        QVERIFY(!QmlHarness::find(window, QStringLiteral("rename-collection-save"))->isEnabled());
        // Return is a second way to save beside the button, so it has to refuse the blank name as
        // well: the dialog must still be open after it.
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Return);
        QVERIFY(shown(window, QStringLiteral("rename-collection-dialog")));
        typeInto(window, QStringLiteral("rename-collection-field"), QStringLiteral("Dissertation"));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Return);
        QTRY_COMPARE(textOf(window, QStringLiteral("collection-title")), QStringLiteral("Dissertation"));

        tap(window, QStringLiteral("collection-menu"));
        tap(window, QStringLiteral("collection-delete"));
        // The text quotes the new name, so the confirmation must use the collection as renamed and
        // not the name the page was opened with.
        QTRY_COMPARE(textOf(window, QStringLiteral("confirm-explanation")),
            QStringLiteral("\"Dissertation\" will be deleted. Articles stay in your library."));
        tap(window, QStringLiteral("confirm-yes"));
        // The stack held the base page and the collection's page, so a depth of 1 means that only
        // the base page is left.
        QTRY_COMPARE(depth(window), 1);
        QVERIFY(!rig.annotations.collection(id));
        QTest::qWait(50); // a second pop would take the base page: nothing may follow
        QCOMPARE(depth(window), 1);
    }

    // Covered by another page when its collection goes: the page on top stays; the collection's
    // page leaves when uncovered.
    void coveredPageLeavesWhenUncovered()
    {
        CollectionsRig rig;
        const QString id = rig.annotations.createCollection(QStringLiteral("Doomed"), CollectionColor::blue, {});
        QObject *window = showStack(rig, id);
        QTRY_COMPARE(textOf(window, QStringLiteral("collection-title")), QStringLiteral("Doomed"));
        // The stack is now base page, collection's page and top page, which makes the depth 3.
        QMetaObject::invokeMethod(window, "cover");
        QTRY_COMPARE(depth(window), 3);
        // Deleted through the controller and not through the page's menu, so the page has to learn
        // of it from the annotations.
        rig.annotations.deleteCollection(id);
        QQuickItem *page = QmlHarness::find(window, QStringLiteral("collection-screen"));
        // While covered, the page may only note that it has to leave. A StackView pops from the
        // top, so a plain pop at this point would take the covering page instead.
        QTRY_VERIFY(page->property("leaveWhenShown").toBool());
        QCOMPARE(depth(window), 3);
        QCOMPARE(topName(window), QStringLiteral("top-page"));
        QMetaObject::invokeMethod(window, "back");
        // One back() is enough to go from 3 to 1: it pops the top page, and the collection's page,
        // now uncovered, leaves by itself.
        QTRY_COMPARE(depth(window), 1);
        QCOMPARE(topName(window), QStringLiteral("base-page"));
    }

    // The add-to sheet: uncheck a collection holding the article twice, make a new collection from
    // it (which holds the article and is checked), save: every occurrence leaves the first.
    void addToCollectionSheet()
    {
        CollectionsRig rig;
        // Put in as server data to choose the id, which the keys below rely on, and to list a1
        // twice.
        rig.putFromServer(
            QStringLiteral("twice"), Json{{"name", "Twice"}, {"article_ids", Json::array({"a1", "a3", "a1"})}});
        QObject *window = m_harness->loadSource(
            "import QtQuick\nimport Velmo\n"
            "Window { width: 900; height: 800; visible: true; color: VelmoTheme.palette.background\n"
            "  function openSheet(library, annotations) {\n"
            "    const c = Qt.createComponent(\"qrc:/Velmo/collections/AddToCollectionSheet.qml\")\n"
            "    c.createObject(contentItem, { library: library, annotations: annotations }).start(\"a1\")\n"
            "  }\n}\n");
        QVERIFY(window && QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        // Functions written in QML without types take QVariant arguments, so both controllers are
        // wrapped, as QObject pointers.
        QMetaObject::invokeMethod(window, "openSheet", Q_ARG(QVariant, QVariant::fromValue<QObject *>(&rig.library)),
            Q_ARG(QVariant, QVariant::fromValue<QObject *>(&rig.annotations)));
        QTRY_VERIFY(shown(window, QStringLiteral("add-to-collection-sheet")));
        QCOMPARE(textOf(window, QStringLiteral("add-to-collection-article")), QStringLiteral("Learning to read"));
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("collection-choice-twice"))->property("checked").toBool());
        tap(window, QStringLiteral("collection-choice-twice"));
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("collection-choice-twice"))->property("checked").toBool());

        tap(window, QStringLiteral("add-to-collection-new"));
        QTRY_VERIFY(shown(window, QStringLiteral("new-collection-sheet")));
        // The article the outer sheet was opened for is already chosen in the new collection's
        // sheet, without a tap.
        QCOMPARE(textOf(window, QStringLiteral("collection-chosen")), QStringLiteral("1 chosen"));
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("collection-name"))->hasActiveFocus());
        typeText(QmlHarness::windowOf(window), QStringLiteral("Fresh"));
        tap(window, QStringLiteral("collection-save"));
        // The new collection is stored when its own sheet is saved, while the add-to sheet is
        // still open and unsaved.
        QTRY_COMPARE(rig.annotations.collections().size(), 2);
        QString fresh;
        // The list's order is not relied on: the new collection is found by its name, and its id
        // then gives the key of its row.
        for (const Collection &c : rig.annotations.collections())
            if (c.name == QLatin1String("Fresh"))
                fresh = c.id;
        QCOMPARE(rig.annotations.collection(fresh)->articleIds, QStringList{"a1"});
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("collection-choice-") + fresh));
        QTRY_VERIFY(
            QmlHarness::find(window, QStringLiteral("collection-choice-") + fresh)->property("checked").toBool());

        tap(window, QStringLiteral("add-to-collection-save"));
        // The list a1, a3, a1 has to become a3 alone. Removing just the first occurrence would
        // leave a3, a1.
        QTRY_COMPARE(rig.annotations.collection(QStringLiteral("twice"))->articleIds, QStringList{"a3"});
        // The new collection was checked and already held a1, so saving the outer sheet must not
        // add the article a second time.
        QCOMPARE(rig.annotations.collection(fresh)->articleIds, QStringList{"a1"});
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("add-to-collection-sheet")));
    }

    // Forty cards reach their end by the wheel, the touchpad, Page Down and the scroll bar.
    void collectionsViewScrollsToItsEnd_data() { VELMO_SCROLL_WAYS_DATA(); }
    // Runs once for each way of scrolling, and each run has its own rig and window, so it starts
    // from an unscrolled grid.
    void collectionsViewScrollsToItsEnd()
    {
        QFETCH(velmo::test::ScrollWay, way);
        CollectionsRig rig;
        for (int i = 0; i < 40; ++i)
            rig.annotations.createCollection(QStringLiteral("Collection %1").arg(i), CollectionColor::teal, {});
        QObject *window = showView(rig, 1200);
        QQuickItem *grid = QmlHarness::find(window, QStringLiteral("collections-view"));
        // The count is awaited first, so that the last entry is already in the model when the
        // scrolling begins.
        QTRY_COMPARE(grid->property("count").toInt(), 40);
        VERIFY_SCROLLS_TO_LAST_ENTRY(grid, way);
    }

    // A collection of forty articles: its page's grid reaches the last one every way.
    void collectionPageScrollsToItsEnd_data() { VELMO_SCROLL_WAYS_DATA(); }
    void collectionPageScrollsToItsEnd()
    {
        QFETCH(velmo::test::ScrollWay, way);
        CollectionsRig rig;
        QStringList ids;
        for (int i = 0; i < 40; ++i) {
            ids << QStringLiteral("m%1").arg(i);
            rig.addArticle(ids.last(), QStringLiteral("Many %1").arg(i), 100 + i);
        }
        // One notification after the loop announces all forty articles, before the collection that
        // lists them is made and its page opened.
        rig.library.notifyListeners();
        const QString id = rig.annotations.createCollection(QStringLiteral("Many"), CollectionColor::teal, ids);
        QObject *window = showStack(rig, id);
        QQuickItem *grid = nullptr;
        // The assignment inside the condition keeps the item found by the last poll for the lines
        // below. The extra parentheses mark it as intended.
        QTRY_VERIFY((grid = shown(window, QStringLiteral("shelf-grid"))));
        QTRY_COMPARE(grid->property("count").toInt(), 40);
        VERIFY_SCROLLS_TO_LAST_ENTRY(grid, way);
    }

    // A sheet with long content: the add-to-collection sheet over forty collections reaches its last
    // choice by the wheel, the touchpad, Page Down and the scroll bar.
    void addToCollectionSheetScrollsToItsEnd_data() { VELMO_SCROLL_WAYS_DATA(); }
    void addToCollectionSheetScrollsToItsEnd()
    {
        QFETCH(velmo::test::ScrollWay, way);
        CollectionsRig rig;
        for (int i = 0; i < 40; ++i)
            rig.annotations.createCollection(QStringLiteral("Collection %1").arg(i), CollectionColor::teal, {});
        QObject *window = m_harness->loadSource(
            "import QtQuick\nimport Velmo\n"
            "Window { width: 900; height: 700; visible: true; color: VelmoTheme.palette.background\n"
            "  function openSheet(library, annotations) {\n"
            "    const c = Qt.createComponent(\"qrc:/Velmo/collections/AddToCollectionSheet.qml\")\n"
            "    c.createObject(contentItem, { library: library, annotations: annotations }).start(\"a1\")\n"
            "  }\n}\n");
        QVERIFY(window && QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        QMetaObject::invokeMethod(window, "openSheet", Q_ARG(QVariant, QVariant::fromValue<QObject *>(&rig.library)),
            Q_ARG(QVariant, QVariant::fromValue<QObject *>(&rig.annotations)));
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = shown(window, QStringLiteral("add-to-collection-list"))));
        QTRY_COMPARE(list->property("count").toInt(), 40);
        // The sheet has finished rising before it is scrolled.
        QPointF was(-1, -1);
        // The lambda runs on each poll. std::exchange stores the new position and returns the
        // former one, so the result is true once two polls in a row see the same place: for y
        // values 300, 120, 100, 100 that is the fourth call. The starting value keeps the first
        // call from passing, unless the list sits exactly there.
        QTRY_VERIFY([&] {
            const QPointF now = list->mapToScene(QPointF(0, 0));
            return std::exchange(was, now) == now;
        }());
        VERIFY_SCROLLS_TO_LAST_ENTRY(list, way);
    }

private:
    // Loads a CollectionsView that fills a window of the given width, then sets the rig's
    // controllers on the view's model. Returns null when the QML does not load or the window is
    // not exposed in time.
    QObject *showView(CollectionsRig &rig, int width)
    {
        QObject *window = m_harness->loadSource("import QtQuick\nimport Velmo\n"
                                                "Window { width: "
            + QByteArray::number(width)
            + "; height: 800; visible: true; color: VelmoTheme.palette.background\n"
              "  CollectionsView { objectName: \"view\"; anchors.fill: parent }\n}\n");
        if (!window || !QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)))
            return nullptr;
        auto *model = QmlHarness::find(window, QStringLiteral("view"))->property("model").value<QObject *>();
        // The model is held as a plain QObject, so its properties are set by name. A name changed
        // in the model would still compile here, and the view would be left without that
        // controller.
        model->setProperty("library", QVariant::fromValue<QObject *>(&rig.library));
        model->setProperty("annotations", QVariant::fromValue<QObject *>(&rig.annotations));
        return window;
    }

    // A stack with a base page, and the collection's page pushed on it; cover() pushes another
    // page on top, back() pops the top.
    QObject *showStack(CollectionsRig &rig, const QString &id)
    {
        QObject *window = m_harness->loadSource(
            "import QtQuick\nimport QtQuick.Controls.Basic\nimport Velmo\n"
            "Window { width: 1200; height: 800; visible: true; color: VelmoTheme.palette.background\n"
            "  property alias nav: nav\n"
            "  function openPage(id) { return nav.push(pageComponent, { collectionId: id }) }\n"
            "  function cover() { nav.push(topComponent) }\n"
            "  function back() { nav.pop() }\n"
            "  StackView { id: nav; objectName: \"nav\"; anchors.fill: parent\n"
            "    initialItem: Item { objectName: \"base-page\" } }\n"
            "  Component { id: pageComponent; CollectionScreen { } }\n"
            "  Component { id: topComponent; Item { objectName: \"top-page\" } }\n}\n");
        if (!window || !QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)))
            return nullptr;
        QVariant page;
        // openPage hands back the item that push created. It comes as a QVariant, which is
        // unwrapped below to reach the page's model.
        QMetaObject::invokeMethod(window, "openPage", Q_RETURN_ARG(QVariant, page), Q_ARG(QVariant, id));
        auto *screen = qobject_cast<QQuickItem *>(page.value<QObject *>());
        auto *model = qobject_cast<CollectionScreenModel *>(screen->property("model").value<QObject *>());
        // The page is pushed with only its collection id, so until this call its model has no
        // controllers to look the collection up in.
        model->setControllers(&rig.library, &rig.annotations);
        // Taps land where the page rests, not where its entrance passes.
        if (!QTest::qWaitFor(
                [&] { return !QmlHarness::find(window, QStringLiteral("nav"))->property("busy").toBool(); }))
            return nullptr;
        return window;
    }

    // Counts the base page too, so 1 means that the stack is back to its start.
    static int depth(QObject *window)
    {
        return QmlHarness::find(window, QStringLiteral("nav"))->property("depth").toInt();
    }
    // The object name of the page on top, or an empty string when the stack has none. Together
    // with depth it tells which page left, not just how many.
    static QString topName(QObject *window)
    {
        auto *top = QmlHarness::find(window, QStringLiteral("nav"))->property("currentItem").value<QObject *>();
        return top ? top->objectName() : QString();
    }

    // Made by init and reset by cleanup, so it is set only while a test runs.
    std::unique_ptr<QmlHarness> m_harness;
};

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included here, after
// the class.
QTEST_MAIN(TestCollectionsScreens)
#include "tst_collections_screens.moc"
