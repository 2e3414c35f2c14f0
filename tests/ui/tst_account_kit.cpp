// The account kit loaded offscreen in a real window: the wide and narrow layouts at the 1000-pixel
// threshold, the busy and disabled buttons, Show/Hide, the provider buttons and their painted marks.

#include "account_kit.h"
#include "oauth_mark.h"
#include "qml_harness.h"
#include "velmo_theme.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using velmo::AccountKit;
using velmo::AccountOAuthMark;
using velmo::VelmoTheme;
using velmo::test::QmlHarness;

namespace {

// A window holding one of each kit piece; `pressed` counts the actions that ran.
QByteArray kitWindow(int width)
{
    // The bare word WIDTH in the QML text is a placeholder. QByteArray::replace swaps every
    // occurrence and is case-sensitive, so the lower-case property name stays and 999 gives
    // "width: 999"; the upper-case word must not be used elsewhere in this source. The objectName
    // values are the handles the tests look pieces up by, so renaming one breaks the lookups.
    return QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo
ApplicationWindow {
    id: win
    width: WIDTH
    height: 820
    visible: true
    property int pressed: 0
    property bool busy: false
    property bool obscure: true
    property string lastProvider
    AccountShell {
        objectName: "shell"
        anchors.fill: parent
        footer: Component { Text { objectName: "footer-text"; text: "footer" } }
        AccountOAuthBlock {
            objectName: "block"
            busy: win.busy
            onProviderPressed: provider => win.lastProvider = provider
        }
        AccountOAuthButton { objectName: "odd"; provider: "github" }
        AccountField {
            objectName: "plain-field"
            fieldKey: "plain"
            label: "Email"
        }
        AccountField {
            objectName: "secret-field"
            fieldKey: "secret"
            label: "Password"
            obscure: win.obscure
            toggleObscure: () => win.obscure = !win.obscure
        }
        AccountField {
            fieldKey: "hidden-no-toggle"
            label: "Confirm"
            obscure: true
            error: true
        }
        AccountPrimaryButton {
            objectName: "primary"
            text: "Go"
            busy: win.busy
            pressAction: () => win.pressed++
        }
        AccountPrimaryButton { objectName: "no-action"; text: "Nothing" }
        AccountTextButton { objectName: "text-button"; text: "Text"; pressAction: () => win.pressed++ }
    }
}
)")
        .replace("WIDTH", QByteArray::number(width));
}

} // namespace

// Every test that needs a window loads its own through a local harness, so the pressed count, the
// busy flag and the hidden state start afresh each time. What the tests share is the theme
// singleton prepared once in initTestCase.
class TestAccountKit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before the first test, so the fonts are there before any window is laid out
        // and measured.
        VelmoTheme::loadFonts();
        // The tests read visibility, text and colours straight after a click or a property change,
        // without waiting. That relies on animations of zero length.
        VelmoTheme::instance()->setAnimationDuration(0);
    }

    // The rows 1000 and 999 sit on either side of the threshold, so an off-by-one comparison fails
    // one of them; 420 lies far inside the narrow range. The radius goes with the layout: 12 when
    // wide, 28 when narrow.
    void layoutFollowsWindowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("radius");
        QTest::newRow("1000 is wide") << 1000 << true << 12;
        QTest::newRow("999 is narrow") << 999 << false << 28;
        QTest::newRow("narrow phone-sized") << 420 << false << 28;
    }

    void layoutFollowsWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QFETCH(int, radius);
        // The C++ helpers are checked first and the loaded QML is then held to the same expected
        // values, so the two cannot drift apart unnoticed.
        QCOMPARE(AccountKit::isWide(width), wide);
        QCOMPARE(AccountKit::radiusFor(width), radius);

        QmlHarness harness;
        QObject *window = harness.loadSource(kitWindow(width));
        // On a failed load the pointer is null, and the collected QML warnings become the failure
        // message, which tells why.
        QVERIFY2(window, qPrintable(harness.warnings().join(u'\n')));
        // Positions are measured and a picture is saved further down, so the window has to be on
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        QCOMPARE(QmlHarness::find(window, QStringLiteral("shell"))->property("wide").toBool(), wide);
        QCOMPARE(QmlHarness::find(window, QStringLiteral("account-brand-panel"))->isVisible(), wide);
        QCOMPARE(QmlHarness::find(window, QStringLiteral("plain-field"))->property("radius").toInt(), radius);
        // The footer follows the content when wide and is pinned under the scroll area when narrow.
        QCOMPARE(QmlHarness::find(window, QStringLiteral("account-footer-inline"))->isVisible(), wide);
        // The expectation is the inverse of the inline one: exactly one of the two footers shows
        // at any width.
        QCOMPARE(QmlHarness::find(window, QStringLiteral("account-footer-pinned"))->isVisible(), !wide);
        // This only proves that the footer component was instantiated in either layout; the two
        // checks before it tell where it shows.
        QVERIFY(QmlHarness::find(window, QStringLiteral("footer-text")));
        // The content column is at most 400 wide and centred in its area.
        QQuickItem *content = QmlHarness::find(window, QStringLiteral("account-content"));
        QVERIFY(content->width() <= 400);
        QQuickItem *scroll = QmlHarness::find(window, QStringLiteral("account-scroll"));
        const QPointF left = content->mapToItem(scroll, QPointF(0, 0));
        // The right margin is the area's width minus the content's width minus the left margin.
        // For a 400 wide column in a 999 wide area with its left edge at 299, the right margin is
        // 300; the difference of 1 is allowed because an odd remainder cannot be halved in whole
        // pixels.
        QVERIFY(qAbs(left.x() - (scroll->width() - content->width() - left.x())) <= 1);
        // The width is part of the name, so the data rows do not overwrite each other's picture.
        QmlHarness::saveShot(window, QStringLiteral("account-kit-%1").arg(width));
        // Kept as the last step so that it also covers what the steps above provoke, not just the
        // loading.
        VERIFY_NO_QML_WARNINGS(harness);
    }

    // A busy primary button ignores presses and shows its ring; without an action it is disabled.
    void primaryButtonBusyAndDisabled()
    {
        QmlHarness harness;
        QObject *window = harness.loadSource(kitWindow(1280));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        QQuickItem *primary = QmlHarness::find(window, QStringLiteral("primary"));
        // The search starts at the button and not at the window, because the window holds a second
        // button of the same type.
        QQuickItem *ring = QmlHarness::find(primary, QStringLiteral("busy-ring"));
        QVERIFY(!ring->isVisible());
        QmlHarness::click(primary);
        QCOMPARE(window->property("pressed").toInt(), 1);

        // The property is bound to both the primary button and the provider block, so one
        // assignment makes both busy, and it stays set for the rest of this test.
        window->setProperty("busy", true);
        QVERIFY(ring->isVisible());
        QVERIFY(!primary->isEnabled());
        QmlHarness::click(primary);
        QCOMPARE(window->property("pressed").toInt(), 1);

        QVERIFY(!QmlHarness::find(window, QStringLiteral("no-action"))->isEnabled());
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("text-button")));
        // The count moves from 1 to 2 while the window is still busy: the text button has no busy
        // binding, and the counter was not simply stuck during the ignored click above.
        QCOMPARE(window->property("pressed").toInt(), 2);
        VERIFY_NO_QML_WARNINGS(harness);
    }

    // Show/Hide appears only on a field given the toggle, flips the hiding, and reads as it should.
    void showHideToggle()
    {
        QmlHarness harness;
        QObject *window = harness.loadSource(kitWindow(1280));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        QVERIFY(!QmlHarness::find(window, QStringLiteral("plain-toggle"))->isVisible());
        // The name is the field's key "hidden-no-toggle" followed by "-toggle". The item exists
        // even on a field that was given no toggle function, and is merely invisible, so the
        // lookup has to succeed here.
        QVERIFY(!QmlHarness::find(window, QStringLiteral("hidden-no-toggle-toggle"))->isVisible());

        QQuickItem *secret = QmlHarness::find(window, QStringLiteral("secret"));
        QQuickItem *toggle = QmlHarness::find(window, QStringLiteral("secret-toggle"));
        QVERIFY(toggle->isVisible());
        QCOMPARE(secret->property("echoMode").toInt(), 2); // TextInput.Password
        QCOMPARE(secret->property("passwordCharacter").toString(), QStringLiteral("•"));
        QCOMPARE(toggle->property("text").toString(), QStringLiteral("Show"));
        // The click runs the function handed to the field, which flips the window's own property;
        // the binding then carries the new value back into the field. The echo mode and the button
        // text therefore change together.
        QmlHarness::click(toggle);
        QCOMPARE(secret->property("echoMode").toInt(), 0); // TextInput.Normal
        QCOMPARE(toggle->property("text").toString(), QStringLiteral("Hide"));

        // The error state: a 1.5 border and the label in the error colour.
        QQuickItem *errorField = QmlHarness::find(window, QStringLiteral("hidden-no-toggle"))->parentItem();
        // The named item is a piece inside the field, while the border belongs to the field
        // itself. The loop climbs to the nearest ancestor that has a fieldKey property; if there
        // is none it ends at null and the next check fails.
        while (errorField && !errorField->property("fieldKey").isValid())
            errorField = errorField->parentItem();
        QVERIFY(errorField);
        // A border is a grouped property, which reaches C++ as a pointer to an object, so the
        // width is read in a second step.
        QCOMPARE(errorField->property("border").value<QObject *>()->property("width").toReal(), 1.5);
        QCOMPARE(QmlHarness::find(window, QStringLiteral("hidden-no-toggle-label"))->property("color").value<QColor>(),
            VelmoTheme::instance()->palette().error());
        // The counterpart without an error: its label keeps the muted colour, so the error colour
        // above does come from the error state.
        QCOMPARE(QmlHarness::find(window, QStringLiteral("plain-label"))->property("color").value<QColor>(),
            VelmoTheme::instance()->palette().inkMuted);
        VERIFY_NO_QML_WARNINGS(harness);
    }

    // The block's buttons come in the order google, apple, orcid, report their key, and are
    // disabled while busy; an unknown provider reads "Continue" and paints no mark.
    void providerButtons()
    {
        QmlHarness harness;
        QObject *window = harness.loadSource(kitWindow(1280));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        const QStringList keys{QStringLiteral("google"), QStringLiteral("apple"), QStringLiteral("orcid")};
        const QStringList labels{QStringLiteral("Continue with Google"), QStringLiteral("Continue with Apple"),
            QStringLiteral("Continue with ORCID")};
        // Starting at -1 lets the first button pass even at the very top. Each later button must
        // then lie strictly lower, which proves the order on screen and not just in the source.
        qreal lastY = -1;
        for (int i = 0; i < keys.size(); ++i) {
            QQuickItem *button = QmlHarness::find(window, QStringLiteral("oauth-") + keys[i]);
            QVERIFY2(button, qPrintable(keys[i]));
            QCOMPARE(button->property("text").toString(), labels[i]);
            QVERIFY(QmlHarness::find(button, QStringLiteral("oauth-logo-") + keys[i]));
            const qreal y = button->mapToScene(QPointF(0, 0)).y();
            QVERIFY(y > lastY);
            lastY = y;
            QmlHarness::click(button);
            QCOMPARE(window->property("lastProvider").toString(), keys[i]);
        }
        window->setProperty("busy", true);
        // The loop left "orcid" here. Clearing it makes a click that slips through the busy state
        // visible as "google".
        window->setProperty("lastProvider", QString());
        QVERIFY(!QmlHarness::find(window, QStringLiteral("oauth-google"))->isEnabled());
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("oauth-google")));
        QCOMPARE(window->property("lastProvider").toString(), QString());

        QQuickItem *odd = QmlHarness::find(window, QStringLiteral("odd"));
        QCOMPARE(odd->property("text").toString(), QStringLiteral("Continue"));
        // The logo item is present even for an unknown key; that such a key paints nothing is
        // checked by marksPaintTheirColours.
        QVERIFY(QmlHarness::find(odd, QStringLiteral("oauth-logo-github")));
        VERIFY_NO_QML_WARNINGS(harness);
    }

    // Each known mark paints in its colours inside its box; an unknown key paints nothing.
    void marksPaintTheirColours_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QList<QRgb>>("colours");
        // Colours are written as alpha, red, green, blue with full alpha, the same form in which
        // QImage::pixel returns them.
        QTest::newRow("google") << QStringLiteral("google")
                                << QList<QRgb>{0xFFEA4335, 0xFFFBBC05, 0xFF34A853, 0xFF4285F4};
        // This mark is drawn in the ink passed to paintMark, so the expected value is the ink the
        // test passes. No other row lists it.
        QTest::newRow("apple") << QStringLiteral("apple") << QList<QRgb>{0xFF123456};
        QTest::newRow("orcid") << QStringLiteral("orcid") << QList<QRgb>{0xFFA6CE39, 0xFFFFFFFF};
        QTest::newRow("unknown") << QStringLiteral("github") << QList<QRgb>{};
    }

    void marksPaintTheirColours()
    {
        QFETCH(QString, provider);
        QFETCH(QList<QRgb>, colours);
        QImage image(80, 80, QImage::Format_ARGB32);
        // Starting from a fully transparent picture means that any opaque pixel found later was
        // put there by the mark.
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixels are read, so painting is finished
            // by then.
            QPainter painter(&image);
            AccountOAuthMark::paintMark(painter, provider, 80, QColor(0xFF123456));
        }
        // Only fully opaque pixels are collected, which leaves out the partly covered ones along
        // smoothed edges. A set is enough because the test asks which colours occur, not how
        // often.
        QSet<QRgb> seen;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    seen.insert(image.pixel(x, y));
        // With an empty list the loop below would check nothing and pass, so an unknown key needs
        // this check of its own.
        if (colours.isEmpty())
            QVERIFY(seen.isEmpty());
        // Further colours, such as blends where two areas meet, are allowed; a missing one is
        // reported in hexadecimal.
        for (QRgb colour : colours)
            QVERIFY2(seen.contains(colour), qPrintable(QString::number(colour, 16)));
    }

    // The mark repaints when the provider or the ink changes, and not for unrelated changes.
    void markRepaintsOnlyWhenItMust()
    {
        QmlHarness harness;
        QObject *window = harness.loadSource(QByteArrayLiteral(R"(
import QtQuick
import Velmo
Window {
    id: win
    width: 100; height: 100; visible: true
    property color tint: "black"
    property real other: 0
    AccountOAuthMark { objectName: "mark"; provider: "apple"; ink: win.tint; width: 20; height: 20; opacity: 1 - win.other / 10 }
}
)"));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        auto *mark = qobject_cast<AccountOAuthMark *>(QmlHarness::find(window, QStringLiteral("mark")));
        QVERIFY(mark);
        // The first paint may come after the window is exposed, so it is waited for. Its count is
        // then taken as the base, since the number of paints during start-up is not fixed.
        QTRY_VERIFY(mark->paintCount() >= 1);
        const int first = mark->paintCount();
        window->setProperty("other", 1); // opacity only: no repaint of the picture
        // That something does not happen cannot be polled for, so the event loop gets 50 ms in
        // which an unwanted repaint would show up.
        QTest::qWait(50);
        QCOMPARE(mark->paintCount(), first);
        window->setProperty("tint", QColor(Qt::red));
        // The exact value matters: one change has to cost one paint. The next step builds on it,
        // expecting the base plus 2.
        QTRY_COMPARE(mark->paintCount(), first + 1);
        mark->setProvider(QStringLiteral("orcid"));
        QTRY_COMPARE(mark->paintCount(), first + 2);
        VERIFY_NO_QML_WARNINGS(harness);
    }
};

// The test class is defined in this source file, so its generated meta-object code has to be
// included at the end, after the class.
QTEST_MAIN(TestAccountKit)
#include "tst_account_kit.moc"
