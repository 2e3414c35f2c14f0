// The live theme: the mode picks the palette and a change fades every role over 200 ms; the packaged
// typefaces load; the word mark and the branded top bar render offscreen without QML warnings.

#include "qml_harness.h"
#include "velmo_theme.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using velmo::VelmoPalette;
using velmo::VelmoTheme;
using velmo::test::QmlHarness;

class TestVelmoTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QStringList families = VelmoTheme::loadFonts();
        QVERIFY2(families.contains(QStringLiteral("Inter")), qPrintable(families.join(u',')));
        QVERIFY2(families.contains(QStringLiteral("Literata")), qPrintable(families.join(u',')));
        QCOMPARE(QGuiApplication::font().family(), QStringLiteral("Inter"));
    }

    // The packaged faces really are the ones a font request resolves to, bold included.
    void fontsResolve_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        QTest::newRow("Inter regular") << QStringLiteral("Inter") << int(QFont::Normal);
        QTest::newRow("Inter semibold") << QStringLiteral("Inter") << int(QFont::DemiBold);
        QTest::newRow("Inter bold") << QStringLiteral("Inter") << int(QFont::Bold);
        QTest::newRow("Literata regular") << QStringLiteral("Literata") << int(QFont::Normal);
        QTest::newRow("Literata bold") << QStringLiteral("Literata") << int(QFont::Bold);
    }

    void fontsResolve()
    {
        QFETCH(QString, family);
        QFETCH(int, weight);
        QFont font(family);
        font.setWeight(QFont::Weight(weight));
        const QFontInfo info(font);
        QCOMPARE(info.family(), family);
        QCOMPARE(info.weight(), weight);
    }

    void modePicksThePalette_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light on a dark system") << QStringLiteral("light") << true << false;
        QTest::newRow("dark on a light system") << QStringLiteral("dark") << false << true;
        QTest::newRow("system light") << QStringLiteral("system") << false << false;
        QTest::newRow("system dark") << QStringLiteral("system") << true << true;
        QTest::newRow("unknown reads as system") << QStringLiteral("sepia") << true << true;
    }

    void modePicksThePalette()
    {
        QFETCH(QString, mode);
        QFETCH(bool, systemDark);
        QFETCH(bool, dark);
        VelmoTheme theme(nullptr);
        theme.setAnimationDuration(0);
        theme.setSystemDark(systemDark);
        theme.setMode(mode);
        QCOMPARE(theme.dark(), dark);
        QVERIFY(theme.palette() == (dark ? VelmoPalette::dark() : VelmoPalette::light()));
    }

    // Following the system: the palette changes when the system does.
    void systemChangeFollowed()
    {
        VelmoTheme theme(nullptr);
        theme.setAnimationDuration(0);
        theme.setMode(QStringLiteral("system"));
        theme.setSystemDark(false);
        QSignalSpy darkChanged(&theme, &VelmoTheme::darkChanged);
        theme.setSystemDark(true);
        QCOMPARE(darkChanged.size(), 1);
        QVERIFY(theme.palette() == VelmoPalette::dark());
        // A forced mode ignores the system.
        theme.setMode(QStringLiteral("light"));
        theme.setSystemDark(false);
        theme.setSystemDark(true);
        QVERIFY(theme.palette() == VelmoPalette::light());
    }

    // A change fades: colours pass through values between the two palettes and land exactly on the
    // target after about 200 ms; a change back during the fade turns around from where it is.
    void changeAnimates()
    {
        VelmoTheme theme(nullptr);
        theme.setSystemDark(false);
        theme.setMode(QStringLiteral("light"));
        QCOMPARE(theme.animationDuration(), 200);
        QList<QColor> backgrounds;
        connect(&theme, &VelmoTheme::paletteChanged, this, [&] { backgrounds.append(theme.palette().background); });
        QElapsedTimer timer;
        timer.start();
        theme.setMode(QStringLiteral("dark"));
        QVERIFY(theme.dark());
        QVERIFY(theme.animating());
        QTRY_VERIFY_WITH_TIMEOUT(!theme.animating(), 2000);
        QVERIFY(timer.elapsed() >= 150);
        QVERIFY(theme.palette() == VelmoPalette::dark());
        QVERIFY(backgrounds.size() >= 3);
        const QColor between = backgrounds.at(backgrounds.size() / 2);
        QVERIFY(between != VelmoPalette::light().background && between != VelmoPalette::dark().background);

        // Reverse half-way: the first frame after the reversal is close to where the fade was.
        theme.setMode(QStringLiteral("light"));
        QTest::qWait(100);
        const QColor halfway = theme.palette().background;
        backgrounds.clear();
        theme.setMode(QStringLiteral("dark"));
        QTRY_VERIFY_WITH_TIMEOUT(!backgrounds.isEmpty(), 1000);
        QVERIFY2(qAbs(backgrounds.first().red() - halfway.red()) < 60,
                 qPrintable(QStringLiteral("%1 then %2").arg(halfway.name(), backgrounds.first().name())));
        QTRY_VERIFY_WITH_TIMEOUT(!theme.animating(), 2000);
        QVERIFY(theme.palette() == VelmoPalette::dark());
    }

    void namedColours()
    {
        VelmoTheme theme(nullptr);
        theme.setAnimationDuration(0);
        theme.setMode(QStringLiteral("light"));
        QCOMPARE(theme.stateColor(QStringLiteral("want")), VelmoPalette::light().stateColor(velmo::ReadingState::want));
        QCOMPARE(theme.onStateColor(QStringLiteral("want")), QColor(Qt::white));
        QCOMPARE(theme.collectionColor(QStringLiteral("green")),
                 VelmoPalette::light().collectionColor(velmo::CollectionColor::green));
        QCOMPARE(theme.topicColor(QStringLiteral("nothing")), VelmoPalette::light().violet);
        // A name that is no state shows in ink instead of failing.
        QCOMPARE(theme.stateColor(QStringLiteral("finished")), VelmoPalette::light().ink);
        QCOMPARE(VelmoTheme::withOpacity(VelmoPalette::light().primary, 0.15).alpha(), 38);
        QCOMPARE(VelmoTheme::withOpacity(VelmoPalette::light().surfaceTranslucent, 0.5).alpha(), 92);
    }

    // The word mark: "Velmo" in ink followed by a full stop whose pixels run from teal to violet.
    void brandTitle()
    {
        QmlHarness harness;
        VelmoTheme::instance()->setAnimationDuration(0);
        VelmoTheme::instance()->setMode(QStringLiteral("light"));
        QObject *window = harness.loadSource(R"(
            import QtQuick
            import Velmo
            ThemedWindow {
                width: 240; height: 120; visible: true
                BrandTitle { x: 10; y: 10; size: 48 }
            })");
        QVERIFY(window);
        QQuickItem *title = QmlHarness::find(window, QStringLiteral("brand-title"));
        QVERIFY(title);
        QVERIFY(title->width() > 100 && title->height() >= 48);
        QQuickWindow *quickWindow = QmlHarness::windowOf(window);
        QVERIFY(QTest::qWaitForWindowExposed(quickWindow));
        // The full stop is the only coloured thing right of the word: count its pixels (it is
        // painted on the frame after the word).
        const QColor ink = VelmoPalette::light().ink;
        const auto colouredPixels = [&] {
            const QImage image = quickWindow->grabWindow();
            int coloured = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = int(title->x() + title->width() * 0.8); x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.saturation() > 120 && c.value() > 60
                        && qAbs(c.red() - ink.red()) + qAbs(c.blue() - ink.blue()) > 40)
                        ++coloured;
                }
            }
            return coloured;
        };
        QTRY_VERIFY_WITH_TIMEOUT(colouredPixels() > 20, 3000);
        QmlHarness::saveShot(window, QStringLiteral("brand-title"));
        VERIFY_NO_QML_WARNINGS(harness);
    }

    void brandAppBar()
    {
        QmlHarness harness;
        QObject *window = harness.loadSource(R"(
            import QtQuick
            import QtQuick.Controls.Basic
            import Velmo
            ThemedWindow {
                width: 600; height: 200; visible: true
                property int profileClicks: 0
                BrandAppBar {
                    width: parent.width
                    onProfile: profileClicks++
                    Button { objectName: "extra-action"; text: "A" }
                    bottomPart: Rectangle { objectName: "bar-bottom"; implicitHeight: 20; color: "red" }
                }
            })");
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        QQuickItem *profile = QmlHarness::find(window, QStringLiteral("profile-button"));
        QVERIFY(profile);
        QCOMPARE(profile->width(), 48.0);
        QmlHarness::click(profile);
        QCOMPARE(window->property("profileClicks").toInt(), 1);
        // The packaged avatar loads.
        QQuickItem *avatar = nullptr;
        for (QQuickItem *child : profile->findChildren<QQuickItem *>())
            if (QByteArray(child->metaObject()->className()).startsWith("QQuickImage"))
                avatar = child;
        QVERIFY(avatar);
        QTRY_COMPARE(avatar->property("status").toInt(), 1); // Image.Ready
        // Trailing actions sit at the right edge, 8 pixels in; the bottom part under the bar.
        QQuickItem *action = QmlHarness::find(window, QStringLiteral("extra-action"));
        QVERIFY(action);
        QCOMPARE(action->mapToScene(QPointF(action->width(), 0)).x(), 600.0 - 8);
        QQuickItem *bottom = QmlHarness::find(window, QStringLiteral("bar-bottom"));
        QVERIFY(bottom);
        QCOMPARE(bottom->mapToScene(QPointF(0, 0)).y(), 64.0);
        QVERIFY(QmlHarness::find(window, QStringLiteral("brand-title")));
        QmlHarness::saveShot(window, QStringLiteral("brand-app-bar"));
        VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestVelmoTheme)
#include "tst_velmo_theme.moc"
