// The references screen's QML, offscreen (any QML warning fails), driven through its keys: the two
// layouts, the new-work dialog, comments, deletion with its confirmation, the record dialog; and, in
// the main window against the in-process server, a whole session with real Word and PDF exports.

#include "app/velmo_app.h"
#include "data/local_store.h"
#include "pdf_samples.h"
#include "qml_harness.h"
#include "ui_input.h"
#include "references_rig.h"
#include "server_fixture.h"
#include "velmo_theme.h"

#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

using velmo::test::QmlHarness;
using velmo::test::ReferencesRig;
using velmo::test::documentText;
using velmo::test::ServerFixture;

namespace {

// Counts an item that was not found, is hidden or has no area as not shown, so a negated check
// passes both for a hidden item and for one that was never made. Where a test needs the item to be
// gone, it checks QmlHarness::find() for null instead. Being inside the window is not checked
// here; tap() does that.
bool isShown(QObject *root, const QString &key)
{
    QQuickItem *item = QmlHarness::find(root, key);
    return item && item->isVisible() && item->width() > 0 && item->height() > 0;
}

// A missing item yields a text such as "<missing work-name-title>", so a failed comparison names
// the key instead of dereferencing null.
QString textOf(QObject *root, const QString &key)
{
    QQuickItem *item = QmlHarness::find(root, key);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(key);
}

// Clicks the item with `key` once it is laid out inside its window.
void tap(QObject *root, const QString &key)
{
    // Assigned anew on each try of the lambda below, so an item that is made or replaced while
    // waiting is picked up, and the click goes to the one that passed the last check.
    QQuickItem *item = nullptr;
    const auto placed = [&] {
        item = QmlHarness::find(root, key);
        if (!item || !item->isVisible() || item->width() <= 0 || !item->window() || !item->isEnabled())
            return false;
        // Taken in scene coordinates, where the window starts at 0,0. An entry scrolled out of the
        // window fails this check until the wait runs out, as nothing here scrolls; a caller has
        // to bring it into sight first.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        return QRectF(QPointF(0, 0), item->window()->size()).contains(centre);
    };
    // On a timeout the macro returns from tap() alone. The calling test then runs on to its next
    // statement, so a later failure may only follow from this one; the key in the message tells
    // which tap came first.
    QTRY_VERIFY2(placed(), qPrintable(key));
    QmlHarness::click(item);
}

// Replaces the text of a field as a user would: focus, select all, type.
void typeInto(QQuickItem *field, const QString &text)
{
    // Callers pass the result of QmlHarness::find() straight in, so a field that is not there ends
    // here rather than in a crash.
    QVERIFY(field);
    QmlHarness::click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    // Selecting all and pressing Backspace first makes the typed text replace the old one. With an
    // empty field the two keys change nothing.
    QTest::keySequence(field->window(), QKeySequence::SelectAll);
    QTest::keyClick(field->window(), Qt::Key_Backspace);
    // One key click for each character. toLatin1() gives 0 for a character outside Latin-1, so the
    // texts passed in have to stay within plain keyboard characters.
    for (const QChar c : text)
        QTest::keyClick(field->window(), c.toLatin1());
}

} // namespace

// Each test gets a new harness from init() and builds its own data: the screen tests use a
// ReferencesRig on the stack, and only the end-to-end test fills the fixture, store and app
// members. Nothing but the theme set in initTestCase() is carried from one test to the next.
class TestReferencesScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        velmo::VelmoTheme::loadFonts();
        // Set once on the shared theme object, so it holds for all tests of this program. With the
        // duration at zero, checks made right after a click do not have to wait for animations
        // that use it.
        velmo::VelmoTheme::instance()->setAnimationDuration(0);
    }

    void init() { m_harness = std::make_unique<QmlHarness>(); }

    void cleanup()
    {
        // The warnings are taken out before the harness that collects them is destroyed, and
        // judged only at the end. A failing check returns at once, so placed earlier it would
        // leave the app and store alive into the next test.
        const QStringList warnings = m_harness ? m_harness->takeWarnings() : QStringList();
        // The harness goes first, then the app, then the store and the fixture. The app was built
        // on a reference to the fixture's settings, so the fixture must outlive it.
        m_harness.reset();
        m_app.reset();
        m_store.reset();
        m_fixture.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // Side by side: choose a work, see its excerpts and their actions, comment one, delete the work
    // through the confirmation: the right side asks to choose again.
    void wideLayout()
    {
        ReferencesRig rig;
        const velmo::Work work = rig.annotations.createWork(QStringLiteral("Thesis"), velmo::CitationStyle::abnt);
        // The excerpts are made at blocks 4, 1 and 9, in that order. The cards are expected as 1,
        // 4, 9, so a list that merely kept the order of creation would fail.
        const velmo::Excerpt silva
            = rig.excerpt(QStringLiteral("a1"), 4, 0, work.id, QStringLiteral("Reading is a conversation."));
        const velmo::Excerpt lima = rig.excerpt(QStringLiteral("a2"), 1, 0, work.id, QStringLiteral("Machines read."));
        const velmo::Excerpt gone
            = rig.excerpt(QStringLiteral("gone"), 9, 0, work.id, QStringLiteral("From a deleted article."));
        QObject *window = show(rig, 1200);
        QVERIFY(window);
        QVERIFY(isShown(window, QStringLiteral("choose-work")));
        // Checked through find(), as the view must not exist at all before a work is chosen, which
        // is stricter than being hidden.
        QVERIFY(!QmlHarness::find(window, QStringLiteral("work-view")));

        tap(window, QStringLiteral("work-tile-") + work.id);
        QTRY_VERIFY(isShown(window, QStringLiteral("work-view")));
        QVERIFY(!isShown(window, QStringLiteral("choose-work")));
        QVERIFY(!isShown(window, QStringLiteral("work-back")));
        QCOMPARE(textOf(window, QStringLiteral("work-name-title")), QStringLiteral("Thesis"));
        // Only this card is waited for; the other two are looked up directly afterwards. The card
        // pointers are used until late in the test, so the screen has to keep its cards when a
        // comment changes: rebuilt cards would leave these pointers dangling.
        QTRY_VERIFY(isShown(window, QStringLiteral("excerpt-") + silva.id));
        QQuickItem *limaCard = QmlHarness::find(window, QStringLiteral("excerpt-") + lima.id);
        QQuickItem *silvaCard = QmlHarness::find(window, QStringLiteral("excerpt-") + silva.id);
        QQuickItem *goneCard = QmlHarness::find(window, QStringLiteral("excerpt-") + gone.id);
        QVERIFY(limaCard->y() < silvaCard->y() && silvaCard->y() < goneCard->y()); // reading order
        QCOMPARE(textOf(limaCard, QStringLiteral("excerpt-citation")), QStringLiteral("Lima, s.d. · Machines"));
        QVERIFY(isShown(limaCard, QStringLiteral("excerpt-incomplete")));
        QVERIFY(!isShown(silvaCard, QStringLiteral("excerpt-incomplete")));
        QVERIFY(isShown(silvaCard, QStringLiteral("excerpt-open")));
        QVERIFY(!isShown(goneCard, QStringLiteral("excerpt-open")));
        // For the deleted article the control must exist but be disabled, so there is no way from
        // this card into the record dialog.
        QCOMPARE(QmlHarness::find(goneCard, QStringLiteral("excerpt-incomplete"))->isEnabled(), false);
        QCOMPARE(textOf(goneCard, QStringLiteral("excerpt-citation")),
            QStringLiteral("Deleted article, s.d. · Deleted article"));

        // "open in article" asks the shell for the reader at the excerpt's block.
        QSignalSpy openAt(QmlHarness::find(window, QStringLiteral("references-screen")), SIGNAL(openAt(QString, int)));
        tap(silvaCard, QStringLiteral("excerpt-open"));
        // Compared without waiting, so the signal has to be emitted while the click is handled.
        // The values are those silva was made with: article "a1", block 4.
        QCOMPARE(openAt.size(), 1);
        QCOMPARE(openAt.at(0).at(0).toString(), QStringLiteral("a1"));
        QCOMPARE(openAt.at(0).at(1).toInt(), 4);

        // A comment through the prompt.
        tap(silvaCard, QStringLiteral("excerpt-comment-action"));
        QTRY_VERIFY(isShown(window, QStringLiteral("text-prompt-area")));
        QmlHarness::saveShot(window, QStringLiteral("references-comment-prompt"));
        // Typed with two spaces in front and one behind. The card and the stored excerpt must both
        // hold "use this", which shows that the ends are trimmed before saving.
        typeInto(QmlHarness::find(window, QStringLiteral("text-prompt-area")), QStringLiteral("  use this "));
        tap(window, QStringLiteral("text-prompt-save"));
        QTRY_COMPARE(textOf(silvaCard, QStringLiteral("excerpt-comment")), QStringLiteral("use this"));
        // Index 1, because excerptsOf() lists lima at block 1 before silva at block 4. This checks
        // the stored value, where the line before checks only the card.
        QCOMPARE(rig.annotations.excerptsOf(work.id).at(1).comment, std::optional<QString>(QStringLiteral("use this")));
        // Enter breaks the line, Ctrl+Enter saves.
        tap(silvaCard, QStringLiteral("excerpt-comment-action"));
        QTRY_VERIFY(isShown(window, QStringLiteral("text-prompt-area")));
        // The field still holds the first comment, which typeInto() removes. The keys then give
        // "one", a line break and "t", so the expected text is "one\nt" with nothing left of "use
        // this".
        typeInto(QmlHarness::find(window, QStringLiteral("text-prompt-area")), QStringLiteral("one"));
        QWindow *keys = QmlHarness::windowOf(window);
        QTest::keyClick(keys, Qt::Key_Return);
        QTest::keyClick(keys, Qt::Key_T);
        QTest::keyClick(keys, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(textOf(silvaCard, QStringLiteral("excerpt-comment")), QStringLiteral("one\nt"));
        QVERIFY(!isShown(window, QStringLiteral("text-prompt-area")));

        // The record dialog for an incomplete record.
        tap(limaCard, QStringLiteral("excerpt-incomplete"));
        QTRY_VERIFY(isShown(window, QStringLiteral("biblio-authors")));
        QCOMPARE(textOf(window, QStringLiteral("biblio-authors")), QStringLiteral("Lima"));
        tap(window, QStringLiteral("biblio-cancel"));
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("biblio-dialog")));

        // Deleting an excerpt at once, then the work after confirming.
        tap(goneCard, QStringLiteral("excerpt-delete"));
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("excerpt-") + gone.id));
        tap(window, QStringLiteral("work-options"));
        // The menu needs no wait of its own: tap() retries until the entry is visible, enabled and
        // inside the window.
        tap(window, QStringLiteral("work-delete"));
        QTRY_VERIFY(isShown(window, QStringLiteral("confirm-yes")));
        QCOMPARE(textOf(window, QStringLiteral("confirm-explanation")),
            QStringLiteral("\"Thesis\" and its saved excerpts will be deleted from all devices."));
        tap(window, QStringLiteral("confirm-yes"));
        QTRY_VERIFY(isShown(window, QStringLiteral("choose-work")));
        QVERIFY(rig.annotations.works().isEmpty());
        QTRY_VERIFY(isShown(window, QStringLiteral("works-empty")));
    }

    // Thirty works, and a work of forty excerpts: both lists reach their last entry by the wheel,
    // the touchpad, Page Down and the scroll bar.
    void listsScrollToTheirEnd_data() { VELMO_SCROLL_WAYS_DATA(); }
    void listsScrollToTheirEnd()
    {
        QFETCH(velmo::test::ScrollWay, way);
        ReferencesRig rig;
        QString many;
        for (int i = 0; i < 30; ++i) {
            // The id of "Work 0" is kept, since that work receives the forty excerpts below and is
            // opened later in the test.
            const velmo::Work work
                = rig.annotations.createWork(QStringLiteral("Work %1").arg(i), velmo::CitationStyle::apa);
            if (i == 0)
                many = work.id;
        }
        // The second argument runs from 0 to 39, so the excerpts lie at forty different places of
        // one article and give forty separate entries.
        for (int i = 0; i < 40; ++i)
            rig.excerpt(QStringLiteral("a1"), i, 0, many, QStringLiteral("Excerpt number %1.").arg(i));
        QObject *window = show(rig, 1200);
        QVERIFY(window);
        QQuickItem *works = QmlHarness::find(window, QStringLiteral("works-list"));
        // The list has to be full before the scrolling starts; otherwise the last entry reached
        // could be the end of a shorter list.
        QTRY_COMPARE(works->property("count").toInt(), 30);
        VERIFY_SCROLLS_TO_LAST_ENTRY(works, way);

        // Back up by the wheel to the work with forty excerpts, opened from its tile.
        QVERIFY(velmo::test::wheelUntil(works, velmo::test::WheelKind::notches, [&] {
            return velmo::test::inSight(works, QmlHarness::find(works, QStringLiteral("work-tile-") + many));
        }, velmo::test::Towards::start));
        tap(window, QStringLiteral("work-tile-") + many);
        QQuickItem *excerpts = nullptr;
        // The assignment is part of the retried expression, so the pointer is refreshed on each
        // try and is valid for the lines below once the check passes.
        QTRY_VERIFY((excerpts = QmlHarness::find(window, QStringLiteral("work-excerpts"))) && excerpts->isVisible());
        QTRY_COMPARE(excerpts->property("count").toInt(), 40);
        VERIFY_SCROLLS_TO_LAST_ENTRY(excerpts, way);
    }

    // The record editor by keyboard and mouse: the type chosen from its list, DOI, volume, issue and
    // pages typed, a field the record had emptied; "Save" sends each of them.
    void recordDialogEditsTheVenue()
    {
        ReferencesRig rig;
        QObject *window = openRecordDialog(rig);
        QVERIFY(window);
        QmlHarness::saveShot(window, QStringLiteral("references-record-dialog"));

        // Empty until the save request arrives, which lets the test wait for the request itself
        // and then examine its body.
        std::optional<velmo::Json> sent;
        // Only a PUT whose path ends in "/csl" is caught; for other requests the hook returns
        // std::nullopt. The reply is article a2 with the sent record put back in, so the save ends
        // with a 200 that carries the edited values.
        rig.fake.hook = [&sent](const velmo::test::RecordedRequest &request) -> std::optional<velmo::test::Reply> {
            if (request.method != "PUT" || !request.decodedPath().endsWith(QLatin1String("/csl")))
                return std::nullopt;
            sent = request.json();
            velmo::Json a = velmo::test::FakeVelmo::article(QStringLiteral("a2"), 10);
            a["csl"] = request.json();
            return velmo::test::Reply::json(200, a);
        };
        // The list opens on a click; the arrow keys and Enter choose in it.
        QQuickItem *type = QmlHarness::find(window, QStringLiteral("biblio-type"));
        QmlHarness::click(type);
        // A popup reports "opened" only once it is fully open. Arrow keys sent before that might
        // not reach its list.
        QTRY_VERIFY(type->property("popup").value<QObject *>()->property("opened").toBool());
        QWindow *keys = QmlHarness::windowOf(window);
        // Two steps down and Enter must end at index 2, the entry whose type is expected in the
        // request as "paper-conference".
        QTest::keyClick(keys, Qt::Key_Down);
        QTest::keyClick(keys, Qt::Key_Down);
        QTest::keyClick(keys, Qt::Key_Return);
        QTRY_COMPARE(type->property("currentIndex").toInt(), 2);
        // Each field brought into sight by the wheel, then typed into.
        auto *form = QmlHarness::find(window, QStringLiteral("biblio-form"))->property("contentItem").value<QQuickItem *>();
        // The wheel and the sight checks work on the scrolling item inside the form, taken from
        // its contentItem property, and not on the form itself.
        QVERIFY(form);
        // Only the first pair spells out its type; the type of the other braces is deduced from
        // it. The DOI comes last and is typed as "doi:10.1000/abc.1", while the request must carry
        // "10.1000/abc.1" without the prefix.
        for (const auto &[name, text] : {std::pair{"biblio-volume", "12"}, {"biblio-issue", "3"}, {"biblio-pages", "45-67"},
                 {"biblio-doi", "doi:10.1000/abc.1"}}) {
            QQuickItem *field = QmlHarness::find(window, QString::fromLatin1(name));
            QVERIFY(velmo::test::wheelUntil(form, velmo::test::WheelKind::notches,
                [&] { return velmo::test::inSight(form, field); }));
            typeInto(field, QString::fromLatin1(text));
        }
        tap(window, QStringLiteral("biblio-save"));
        // Waits for the hook to have filled the optional; the lines after it dereference it. The
        // typed pages arrive under the key "page", in the singular.
        QTRY_VERIFY(sent.has_value());
        QCOMPARE(QString::fromStdString(sent->value("type", std::string())), QStringLiteral("paper-conference"));
        QCOMPARE(QString::fromStdString(sent->value("DOI", std::string())), QStringLiteral("10.1000/abc.1"));
        QCOMPARE(QString::fromStdString(sent->value("volume", std::string())), QStringLiteral("12"));
        QCOMPARE(QString::fromStdString(sent->value("issue", std::string())), QStringLiteral("3"));
        QCOMPARE(QString::fromStdString(sent->value("page", std::string())), QStringLiteral("45-67"));
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("biblio-dialog")));
    }

    // A dialog with long content: the record editor in a short window scrolls to its last field by
    // the wheel, the touchpad and its scroll bar (its fields keep the keys for themselves).
    void recordDialogScrollsToItsEnd_data()
    {
        // The column name and type must match the QFETCH in the test, which looks the value up by
        // name.
        QTest::addColumn<velmo::test::ScrollWay>("way");
        QTest::newRow("notches") << velmo::test::ScrollWay::notches;
        QTest::newRow("pixels") << velmo::test::ScrollWay::pixels;
        QTest::newRow("bar") << velmo::test::ScrollWay::bar;
    }
    void recordDialogScrollsToItsEnd()
    {
        QFETCH(velmo::test::ScrollWay, way);
        ReferencesRig rig;
        QObject *window = openRecordDialog(rig);
        QVERIFY(window);
        // The window made short under the open dialog.
        QQuickWindow *w = QmlHarness::windowOf(window);
        // Done only after openRecordDialog() has finished at the full height of 820, because its
        // taps need their targets inside the window. The resize may take effect later, hence the
        // wait for the new height.
        w->resize(1200, 420);
        QTRY_COMPARE(w->height(), 420);
        QQuickItem *form = QmlHarness::find(window, QStringLiteral("biblio-form"));
        QVERIFY(form);
        auto *flickable = form->property("contentItem").value<QQuickItem *>();
        QVERIFY(flickable);
        // scrollToEnd() hands back a text that is empty on success and is otherwise used as the
        // failure message. The goal is to have "biblio-replace" in sight.
        const QString failure = velmo::test::scrollToEnd(flickable, way, [&] {
            return velmo::test::inSight(flickable, QmlHarness::find(window, QStringLiteral("biblio-replace")));
        });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Also shows that the button stays reachable in the short window, since tap() insists on
        // its centre being inside.
        tap(window, QStringLiteral("biblio-cancel"));
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("biblio-dialog")));
    }

    // The list alone; a work opens as a page; deleting it there closes the page.
    void narrowLayout()
    {
        ReferencesRig rig;
        const velmo::Work work = rig.annotations.createWork(QStringLiteral("Thesis"), velmo::CitationStyle::apa);
        // At 700 the screen is already in its narrow form: the request to choose a work, which
        // belongs to the right side, is not shown.
        QObject *window = show(rig, 700);
        QVERIFY(window);
        QVERIFY(!isShown(window, QStringLiteral("choose-work")));
        // The list takes the whole width, margins aside, also after the window narrowed.
        window->setProperty("width", 1200);
        tap(window, QStringLiteral("work-tile-") + work.id);
        QTRY_VERIFY(isShown(window, QStringLiteral("work-view")));
        // The work was chosen while both sides were visible, and the narrowed window has to return
        // to the list. The tile must then be 380 wide, which is 420 less 40 for the margins.
        window->setProperty("width", 420);
        QTRY_VERIFY(!isShown(window, QStringLiteral("choose-work")));
        QTRY_COMPARE(QmlHarness::find(window, QStringLiteral("work-tile-") + work.id)->width(), 380.0);
        // The tile is tapped a second time because narrowing left the list in front. The work now
        // opens as a page, recognised by its back button, which wideLayout() expects to be absent.
        tap(window, QStringLiteral("work-tile-") + work.id);
        QTRY_VERIFY(isShown(window, QStringLiteral("work-back")));
        QVERIFY(isShown(window, QStringLiteral("work-empty")));
        QCOMPARE(
            textOf(window, QStringLiteral("work-empty")), QStringLiteral("No excerpts saved in this project yet."));

        // Renaming to blanks changes nothing; a name renames.
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("references-stack"))->property("busy").toBool());
        tap(window, QStringLiteral("work-options"));
        tap(window, QStringLiteral("work-rename"));
        QTRY_VERIFY(isShown(window, QStringLiteral("text-prompt-field")));
        // Two spaces count as no name: Enter closes the prompt and the work is still called
        // "Thesis". The new-work dialog differs here, as it stays open on a blank name.
        typeInto(QmlHarness::find(window, QStringLiteral("text-prompt-field")), QStringLiteral("  "));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Return);
        QTRY_VERIFY(!isShown(window, QStringLiteral("text-prompt-field")));
        QCOMPARE(rig.annotations.work(work.id)->name, QStringLiteral("Thesis"));

        // Style through the format menu.
        tap(window, QStringLiteral("work-format"));
        tap(window, QStringLiteral("work-format-ieee"));
        // Reads the style back from the controller, so the choice in the menu must have reached
        // the data and not just the label.
        QTRY_COMPARE(rig.annotations.work(work.id)->style, velmo::CitationStyle::ieee);

        tap(window, QStringLiteral("work-options"));
        tap(window, QStringLiteral("work-delete"));
        QTRY_VERIFY(isShown(window, QStringLiteral("confirm-sheet")));
        tap(window, QStringLiteral("confirm-yes"));
        // Here the page has to be gone from the item tree, not only hidden, once its work no
        // longer exists.
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("work-view")));
        QTRY_VERIFY(isShown(window, QStringLiteral("works-empty")));
    }

    // A blank name keeps the dialog open; a name creates the work, which becomes the chosen one.
    void newWorkDialog()
    {
        ReferencesRig rig;
        QObject *window = show(rig, 1200);
        QVERIFY(window);
        tap(window, QStringLiteral("new-work"));
        QTRY_VERIFY(isShown(window, QStringLiteral("work-name")));
        QCOMPARE(QmlHarness::find(window, QStringLiteral("work-style-apa"))->property("checked").toBool(), true);
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("work-name"))->hasActiveFocus());
        QQuickItem *name = QmlHarness::find(window, QStringLiteral("work-name"));
        typeInto(name, QStringLiteral("   "));
        // Makes sure the three spaces really arrived in the field. Without this, the refusal below
        // might only prove that an empty field is refused.
        QCOMPARE(name->property("text").toString(), QStringLiteral("   "));
        tap(window, QStringLiteral("new-work-create"));
        // Refused: nothing is made, and the name field takes the focus back from the button.
        QVERIFY(rig.annotations.works().isEmpty());
        QTRY_VERIFY(name->hasActiveFocus());
        QVERIFY(isShown(window, QStringLiteral("work-name")));
        QCOMPARE(name->property("text").toString(), QStringLiteral("   "));

        typeInto(QmlHarness::find(window, QStringLiteral("work-name")), QStringLiteral("Chapter one"));
        tap(window, QStringLiteral("work-style-abnt"));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Tab); // leaves the style buttons alone
        // The click on a style moved the focus away, so the field is clicked again before Enter is
        // sent; this way the dialog is confirmed from the name field, not by its button.
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("work-name")));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Return);
        QTRY_VERIFY(!isShown(window, QStringLiteral("work-name")));
        QCOMPARE(rig.annotations.works().size(), qsizetype(1));
        const velmo::Work created = rig.annotations.works().first();
        QCOMPARE(created.name, QStringLiteral("Chapter one"));
        QCOMPARE(created.style, velmo::CitationStyle::abnt);
        QTRY_COMPARE(textOf(window, QStringLiteral("work-name-title")), QStringLiteral("Chapter one"));
    }

    // The whole session in the main window against the in-process server: the article comes from
    // the server, the work is made in the dialog, two excerpts are saved through the annotations
    // controller, the style changes, and Word and PDF come back with and without comments.
    void endToEndInTheMainWindow()
    {
        // Kept in members so that they outlive the test function: cleanup() can then destroy the
        // harness before the app, store and settings. The server below is a local and ends with
        // the function.
        m_fixture = std::make_unique<velmo::test::SettingsFixture>();
        velmo::test::SettingsFixture &fixture = *m_fixture;
        m_store = std::make_shared<velmo::LocalStore>(fixture.dir.filePath(QStringLiteral("library")));
        m_app = std::make_unique<velmo::VelmoApp>(*fixture.settings, m_store);
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("refs@example.org"));
        const velmo::test::HttpResult upload = server.upload(account.access, velmo::test::makeArticlePdf());
        const QString articleId = QString::fromStdString(upload.json()["id"].get<std::string>());
        // The upload is answered with an id before the conversion is done, so the test waits here
        // before it writes the record.
        server.waitForConversion(account.access, articleId);
        // A complete record, from which the exports must build the IEEE entry: Ana Silva becomes
        // "A. Silva", and the year 2021 is the only part of the nested date list.
        QCOMPARE(server
                     .send("PUT", QStringLiteral("/articles/%1/csl").arg(articleId),
                         velmo::Json{{"title", "Learning to read"},
                             {"author",
                                 velmo::Json::array({velmo::Json{{"family", "Silva"}, {"given", "Ana"}},
                                     velmo::Json{{"family", "Souza"}, {"given", "Bruno"}}})},
                             {"issued", velmo::Json{{"date-parts", velmo::Json::array({velmo::Json::array({2021})})}}},
                             {"container-title", "Journal of Reading"}, {"_replace", true}},
                         account.access)
                     .status,
            200);

        QObject *window = m_harness->load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        window->setProperty("width", 1280);
        // The window is loaded before the account is set, and the shell is expected only after the
        // settings have the server and both tokens.
        velmo::waitFor(fixture.settings->setServer(QUrl(server.baseUrl()), account.access, account.refresh));
        QTRY_VERIFY(isShown(window, QStringLiteral("app-shell")));
        QQuickItem *shell = QmlHarness::find(window, QStringLiteral("app-shell"));
        // The controllers are taken from the shell's own root object, so the test acts on the same
        // library and annotations that the screen displays.
        auto *root = qvariant_cast<QObject *>(shell->property("root"));
        QVERIFY(root);
        auto *library = qvariant_cast<velmo::LibraryController *>(root->property("library"));
        auto *annotations = qvariant_cast<velmo::AnnotationsController *>(root->property("annotations"));
        QVERIFY(library && annotations);
        // The article has to travel from the server into the library first; byId() gives null
        // until then, so this wait is longer than the default.
        QTRY_VERIFY_WITH_TIMEOUT(library->byId(articleId) != nullptr, 20000);

        // The argument is passed as a QVariant because an untyped parameter of a QML function has
        // that type in the meta-object; another type would not match. Index 3 leads to the
        // references screen.
        QVERIFY(QMetaObject::invokeMethod(shell, "select", Q_ARG(QVariant, 3)));
        QTRY_VERIFY(isShown(window, QStringLiteral("references-screen")));
        tap(window, QStringLiteral("new-work"));
        QTRY_VERIFY(isShown(window, QStringLiteral("work-name")));
        typeInto(QmlHarness::find(window, QStringLiteral("work-name")), QStringLiteral("Thesis"));
        tap(window, QStringLiteral("new-work-create"));
        QTRY_COMPARE(annotations->works().size(), qsizetype(1));
        const QString workId = annotations->works().first().id;
        QTRY_VERIFY(isShown(window, QStringLiteral("work-view")));

        // The excerpt anchored at 3 is saved before the one at 1, so the exports must turn the two
        // round. Only this one carries a comment.
        annotations->saveExcerpt(velmo::Anchor{3, 0, 3, 20}, articleId,
            QStringLiteral("Reading is a conversation with the past."), workId, QStringLiteral("Opening line."));
        annotations->saveExcerpt(
            velmo::Anchor{1, 0, 1, 20}, articleId, QStringLiteral("Every margin note answers someone."), workId);
        QTRY_VERIFY(isShown(window, QStringLiteral("excerpt-open")));
        tap(window, QStringLiteral("work-format"));
        tap(window, QStringLiteral("work-format-ieee"));
        QTRY_COMPARE(annotations->work(workId)->style, velmo::CitationStyle::ieee);

        QTemporaryDir out;
        struct Case
        {
            const char *format;
            bool comments;
        };
        bool first = true;
        // Covers both formats with and without comments. The wanted state alternates from case to
        // case, so the chip has to be switched again in each later round.
        for (const Case c : {Case{"docx", true}, Case{"pdf", false}, Case{"pdf", true}, Case{"docx", false}}) {
            QQuickItem *commentsChip = QmlHarness::find(window, QStringLiteral("work-include-comments"));
            // A tap toggles the chip, so it is made only when the current state differs from the
            // wanted one.
            if (commentsChip->property("checked").toBool() != c.comments)
                tap(window, QStringLiteral("work-include-comments"));
            QTRY_COMPARE(commentsChip->property("checked").toBool(), c.comments);
            tap(window, QStringLiteral("work-export-") + QLatin1String(c.format));
            // The PDF button is watched for Word exports too: either kind of export disables it
            // while running, and it is enabled again when the export is over.
            QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("work-export-pdf"))->isEnabled());
            // The save dialog opens with the work's name; choosing a file writes the document.
            auto *view = QmlHarness::find(window, QStringLiteral("work-view"));
            auto *dialog = qvariant_cast<QObject *>(view->property("saveDialog"));
            QVERIFY(dialog);
            QTRY_VERIFY_WITH_TIMEOUT(dialog->property("visible").toBool(), 120000);
            QCOMPARE(QFileInfo(dialog->property("selectedFile").toUrl().toLocalFile()).fileName(),
                QStringLiteral("Thesis.") + QLatin1String(c.format));
            QCOMPARE(dialog->property("acceptLabel").toString(), QStringLiteral("Save"));
            // After the first save, the dialog starts in the folder it was saved in.
            if (!std::exchange(first, false)) {
                // The files are saved under other names, such as "export-1-docx.docx", yet the
                // dialog must suggest "Thesis" again. Only the folder is remembered.
                QCOMPARE(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(out.path()));
                QCOMPARE(dialog->property("selectedFile").toUrl(),
                    QUrl::fromLocalFile(out.filePath(QStringLiteral("Thesis.") + QLatin1String(c.format))));
            }
            // The name holds the comment flag and the format, for example "export-0-pdf.pdf", so
            // no case can read the file of an earlier one.
            const QString target
                = out.filePath(QStringLiteral("export-%1-%2.%3").arg(c.comments).arg(c.format).arg(c.format));
            QmlHarness::saveShot(window, QStringLiteral("references-save-dialog"));
            auto *model = qvariant_cast<QObject *>(view->property("model"));
            // The target is handed straight to the model and the dialog is then closed, so the
            // file dialog's own controls are not operated.
            QVERIFY(QMetaObject::invokeMethod(model, "saveExport", Q_ARG(QUrl, QUrl::fromLocalFile(target))));
            QVERIFY(QMetaObject::invokeMethod(dialog, "close"));
            QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("work-export-pdf"))->isEnabled());

            const QString text = documentText(target);
            QVERIFY2(text.startsWith(QLatin1String("Thesis")), qPrintable(text));
            // Reading order, the numbered IEEE citation and list, the comment only when asked.
            const qsizetype first = text.indexOf(QStringLiteral("Every margin note answers someone."));
            const qsizetype second = text.indexOf(QStringLiteral("Reading is a conversation with the past."));
            // indexOf() gives -1 for a missing text, which fails either half of this check. The
            // first position must be above 0, since the document begins with the title. This
            // "first" is a position and hides the flag declared outside the loop.
            QVERIFY2(first > 0 && second > first, qPrintable(text));
            QVERIFY2(text.contains(
                         QStringLiteral("[1] A. Silva and B. Souza, “Learning to read,” Journal of Reading, 2021.")),
                qPrintable(text));
            // Compared with the flag in both directions: the comment must be there when asked for
            // and absent when not.
            QCOMPARE(text.contains(QStringLiteral("Comment: Opening line.")), c.comments);
        }
        // The window goes while the server still answers its last sync.
        delete window;
    }

private:
    // The record dialog of an article with an incomplete record, opened from its excerpt's card.
    QObject *openRecordDialog(ReferencesRig &rig)
    {
        // Gives null if the window, the card or the dialog does not appear in time, so callers
        // check the result before using it.
        const velmo::Work work = rig.annotations.createWork(QStringLiteral("Thesis"), velmo::CitationStyle::abnt);
        const velmo::Excerpt lima = rig.excerpt(QStringLiteral("a2"), 1, 0, work.id, QStringLiteral("Machines read."));
        QObject *window = show(rig, 1200);
        if (!window)
            return nullptr;
        tap(window, QStringLiteral("work-tile-") + work.id);
        QQuickItem *card = nullptr;
        // Uses qWaitFor() because the QTRY macros leave the function with a plain return, which
        // does not compile where a value has to be returned.
        if (!QTest::qWaitFor([&] {
                card = QmlHarness::find(window, QStringLiteral("excerpt-") + lima.id);
                return card && card->isVisible();
            }))
            return nullptr;
        tap(card, QStringLiteral("excerpt-incomplete"));
        return QTest::qWaitFor([&] { return isShown(window, QStringLiteral("biblio-authors")); }) ? window : nullptr;
    }

    // Loads a window that holds only the references screen and connects it to the rig's
    // controllers. The screen is created first and gets its library and annotations afterwards, so
    // it has to load without warnings while both are unset. The rig stays the caller's and must
    // live as long as the screen is used.
    QObject *show(ReferencesRig &rig, int width)
    {
        const QByteArray qml = "import QtQuick\nimport QtQuick.Controls.Basic\nimport Velmo\n"
                               "Window { width: "
            + QByteArray::number(width)
            + "; height: 820; visible: true\n"
              "  color: VelmoTheme.palette.background\n"
              "  ReferencesScreen { anchors.fill: parent }\n}\n";
        QObject *window = m_harness->loadSource(qml);
        if (!window || !QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)))
            return nullptr;
        QQuickItem *screen = QmlHarness::find(window, QStringLiteral("references-screen"));
        screen->setProperty("library", QVariant::fromValue<QObject *>(&rig.library));
        screen->setProperty("annotations", QVariant::fromValue<QObject *>(&rig.annotations));
        return window;
    }

    // Declared so that the automatic destruction, which runs in reverse, follows the same order as
    // cleanup(): harness, app, store, fixture.
    std::unique_ptr<velmo::test::SettingsFixture> m_fixture;
    std::shared_ptr<velmo::LocalStore> m_store;
    std::unique_ptr<velmo::VelmoApp> m_app;
    std::unique_ptr<QmlHarness> m_harness;
};

// Creates the application object that windows, key events and the timed waits depend on.
QTEST_MAIN(TestReferencesScreen)
#include "tst_references_screen.moc"
