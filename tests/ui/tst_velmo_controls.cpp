// The restyled controls render offscreen without warnings and take their colours from the palette,
// in both themes: buttons, inputs, chips, cards, menus, sheets, dialogs, transient messages, sliders,
// check boxes, radio buttons and progress bars.

#include "qml_harness.h"
#include "velmo_theme.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using velmo::VelmoPalette;
using velmo::VelmoTheme;
using velmo::test::QmlHarness;

namespace {

// One scene for both themes, loaded afresh for each data row of colours(). QML ids can't be
// reached from C++, so parts that are inspected carry an objectName and the pop-ups are exposed as
// alias properties of the window. The indeterminate bar and the divider have neither: they are
// here so that any warning they raise fails the run.
const QByteArray gallery = R"(
    import QtQuick
    import QtQuick.Controls.Basic
    import Velmo
    ThemedWindow {
        id: window
        width: 900; height: 700; visible: true
        property alias dialog: dialog
        property alias sheet: sheet
        property alias menu: menu
        property alias snack: snack
        Column {
            x: 16; y: 16; spacing: 12
            Row {
                spacing: 8
                FilledButton { objectName: "filled"; text: "Save" }
                OutlinedButton { objectName: "outlined"; text: "Cancel" }
                LinkButton { objectName: "link"; text: "More" }
                IconButton { objectName: "icon"; iconName: "check"; tip: "Done" }
            }
            InputField { objectName: "input"; width: 300; placeholderText: "Email" }
            InputField { objectName: "input-error"; width: 300; error: true }
            Row {
                spacing: 8
                FilterChip { objectName: "chip-on"; text: "Read"; checked: true }
                FilterChip { objectName: "chip-off"; text: "Want" }
            }
            Card { objectName: "card"; width: 200; height: 60 }
            VelmoSlider { objectName: "slider"; width: 200; value: 0.5 }
            VelmoCheckBox { objectName: "check"; text: "Remember"; checked: true }
            VelmoRadioButton { objectName: "radio"; text: "APA"; checked: true }
            VelmoProgressBar { objectName: "progress"; width: 200; value: 0.4 }
            VelmoProgressBar { width: 200; indeterminate: true }
            Divider { width: 200 }
        }
        VelmoDialog { id: dialog; title: "Delete?"; Text { text: "Gone for good." } }
        BottomSheet { id: sheet; Text { text: "Sheet" } }
        VelmoMenu { id: menu; MenuItem { text: "Open" } MenuItem { text: "Delete" } }
        SnackBar { id: snack }
    })";

// Whether a tooltip with this text is on screen.
bool tipShown(QObject *window, const QString &text)
{
    // A pop-up's item is a child of the window's overlay, owned by its pop-up (the shared tooltip
    // of the attached ToolTip belongs to the engine, not to the window).
    for (QQuickItem *top : QmlHarness::windowOf(window)->contentItem()->childItems())
        for (QQuickItem *item : top->childItems()) {
            // This is the QObject parent (the owner), not parentItem(), which would give the
            // visual parent. It may be null.
            const QObject *popup = item->parent();
            // The type is matched by its class name, so no private Qt header is needed. Visibility
            // is tested too, because a tooltip's item can stay in the tree with its old text after
            // it has closed.
            if (popup && popup->inherits("QQuickToolTip") && item->isVisible()
                && popup->property("text").toString() == text)
                return true;
        }
    return false;
}

// The centre in scene coordinates, which is what QTest's mouse functions expect for a window. An
// item 40 by 40 with its corner at (40, 200) gives (60, 220). The item must exist and already be
// laid out, or the point is wrong.
QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The item's colour, or an invalid QColor when there is no item. An invalid colour equals no valid
// one, so a part that was not found fails its comparison instead of crashing the run.
QColor colorOf(QQuickItem *item)
{
    return item ? item->property("color").value<QColor>() : QColor();
}

// Reads the colour, and on request the width, of an item's outline. The border is a grouped
// property, itself a QObject, so its values are fetched in a second step. Without a border the
// colour is invalid and *width is left untouched, so callers set it beforehand.
QColor borderOf(QQuickItem *item, double *width = nullptr)
{
    QObject *border = item ? item->property("border").value<QObject *>() : nullptr;
    if (width && border)
        *width = border->property("width").toDouble();
    return border ? border->property("color").value<QColor>() : QColor();
}

} // namespace

// The tests share one thing, the VelmoTheme singleton; each loads its own scene through its own
// harness. Qt Test runs the slots in the order they are declared, so the mode set by the last row
// of colours() is still in force in the later tests, which therefore compare no palette colours.
class TestVelmoControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        VelmoTheme::loadFonts();
        // Most colours are compared once, with no retry, so they must have their final value at
        // once. A colour still in transition would match neither state.
        VelmoTheme::instance()->setAnimationDuration(0);
    }

    void colours_data()
    {
        // The column's name and type must match the QFETCH in colours().
        QTest::addColumn<QString>("mode");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }

    void colours()
    {
        QFETCH(QString, mode);
        VelmoTheme::instance()->setMode(mode);
        // The expected palette is picked from the row's mode and not asked of the theme, so a
        // setMode() that had no effect would show up as wrong colours.
        const VelmoPalette &p = mode == QLatin1String("dark") ? VelmoPalette::dark() : VelmoPalette::light();
        QmlHarness harness;
        QObject *window = harness.loadSource(gallery);
        QVERIFY2(window, qPrintable(harness.warnings().join(u'\n')));
        QVERIFY(QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        // Finds a part in two steps, first the control and then the part inside it. Inner names
        // repeat: both chips have a "chip-background", so a search from the window could return
        // the wrong one.
        const auto part = [&](const char *control, const char *key) {
            return QmlHarness::find(QmlHarness::find(window, QLatin1String(control)), QLatin1String(key));
        };

        QCOMPARE(colorOf(part("filled", "button-background")), p.primary);
        // The part is dereferenced here without a check; the comparison above has already ended
        // the test if it was missing.
        QCOMPARE(part("filled", "button-background")->property("radius").toDouble(), 12.0);
        QCOMPARE(borderOf(part("outlined", "button-background")), p.border);
        QCOMPARE(colorOf(part("input", "input-background")), p.surfaceMuted);
        QCOMPARE(borderOf(part("input", "input-background")), p.border);
        QCOMPARE(borderOf(part("input-error", "input-background")), p.error());
        QCOMPARE(colorOf(part("chip-on", "chip-background")), p.primary);
        QCOMPARE(colorOf(part("chip-off", "chip-background")), p.surface);
        QCOMPARE(colorOf(QmlHarness::find(window, QStringLiteral("card"))), p.surface);
        QCOMPARE(colorOf(part("slider", "slider-active")), p.primary);
        QCOMPARE(colorOf(part("slider", "slider-track")), p.border);
        QCOMPARE(colorOf(part("check", "check-indicator")), p.primary);
        // The radio button shows its checked state in its outline, while the check box above shows
        // it in its fill.
        QCOMPARE(borderOf(part("radio", "radio-indicator")), p.primary);
        QCOMPARE(colorOf(part("progress", "progress-fill")), p.primary);

        // Focus turns the input's outline teal and 1.5 wide.
        QQuickItem *input = QmlHarness::find(window, QStringLiteral("input"));
        // Must come after the check of the unfocused outline above, since focus changes that same
        // border.
        input->forceActiveFocus();
        double width = 0;
        QCOMPARE(borderOf(part("input", "input-background"), &width), p.primary);
        QCOMPARE(width, 1.5);
        QCOMPARE(input->property("selectionColor").value<QColor>(), VelmoTheme::withOpacity(p.primary, 0.30));

        // Pop-ups: each opens on its own surface.
        QMetaObject::invokeMethod(window->property("dialog").value<QObject *>(), "open");
        // A pop-up's parts may only join the window's item tree once it opens, so the search is
        // repeated until it succeeds or times out.
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("dialog-background")));
        QCOMPARE(colorOf(QmlHarness::find(window, QStringLiteral("dialog-background"))), p.surface);
        QmlHarness::saveShot(window, QStringLiteral("controls-dialog-") + mode);
        QMetaObject::invokeMethod(window->property("dialog").value<QObject *>(), "close");

        QMetaObject::invokeMethod(window->property("sheet").value<QObject *>(), "open");
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("sheet-handle")));
        QCOMPARE(colorOf(QmlHarness::find(window, QStringLiteral("sheet-handle"))), p.border);
        QMetaObject::invokeMethod(window->property("sheet").value<QObject *>(), "close");

        QMetaObject::invokeMethod(window->property("menu").value<QObject *>(), "open");
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("menu-background")));
        QCOMPARE(borderOf(QmlHarness::find(window, QStringLiteral("menu-background"))), p.border);
        QMetaObject::invokeMethod(window->property("menu").value<QObject *>(), "close");

        QObject *snack = window->property("snack").value<QObject *>();
        // QML functions with untyped parameters take QVariant, and invokeMethod matches argument
        // types by name, so the strings are wrapped.
        QMetaObject::invokeMethod(snack, "show", Q_ARG(QVariant, QStringLiteral("Saved")), Q_ARG(QVariant, QStringLiteral("Undo")));
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("snack-background")));
        QCOMPARE(colorOf(QmlHarness::find(window, QStringLiteral("snack-background"))), p.inverseSurface);
        QCOMPARE(QmlHarness::find(window, QStringLiteral("snack-message"))->property("text").toString(), QStringLiteral("Saved"));
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("snack-action"))->isVisible());
        QmlHarness::saveShot(window, QStringLiteral("controls-") + mode);
        // Checked last, so that it also covers warnings raised while the pop-ups were opening.
        VERIFY_NO_QML_WARNINGS(harness);
    }

    // A tooltip never covers an open pop-up: the button that opened a menu hides its tip while the
    // menu is open, and shows it again after; inside an open dialog, the dialog's own buttons
    // show theirs; a transient message, which takes no input, hides no tip.
    void tooltipsNeverCoverAnOpenPopup()
    {
        QmlHarness harness;
        QObject *window = harness.loadSource(R"(
            import QtQuick
            import QtQuick.Controls.Basic
            import Velmo
            ThemedWindow {
                width: 600; height: 500; visible: true
                property alias menu: menu
                property alias dialog: dialog
                property alias snack: snack
                IconButton {
                    id: more
                    objectName: "more"
                    x: 40; y: 200
                    iconName: "more"
                    tip: "More options"
                    onClicked: menu.popup(more, 0, more.height)
                }
                VelmoMenu { id: menu; MenuItem { text: "Open" } }
                VelmoDialog {
                    id: dialog
                    title: "Delete?"
                    IconButton { objectName: "inner"; iconName: "close"; tip: "Close" }
                }
                SnackBar { id: snack; timeout: 60000 }
            })");
        QVERIFY2(window, qPrintable(harness.warnings().join(u'\n')));
        QQuickWindow *quickWindow = QmlHarness::windowOf(window);
        QVERIFY(QTest::qWaitForWindowExposed(quickWindow));
        const QPoint more = centreOf(QmlHarness::find(window, QStringLiteral("more")));
        QTest::mouseMove(quickWindow, more);
        // Shows that the tip does appear on hover; without this, its absence below would prove
        // nothing.
        QTRY_VERIFY(tipShown(window, QStringLiteral("More options")));

        // The click opens the menu just below the button and leaves the pointer on it, so hovering
        // alone would still call for the tip.
        QTest::mouseClick(quickWindow, Qt::LeftButton, {}, more);
        auto *menu = window->property("menu").value<QObject *>();
        QTRY_VERIFY(menu->property("opened").toBool());
        QTRY_VERIFY(!tipShown(window, QStringLiteral("More options")));
        QTest::qWait(800); // longer than the tip's delay: it does not come back over the menu
        // The retry above stops at the first moment the tip is gone. Only a second look after the
        // wait shows that it stays away.
        QVERIFY(!tipShown(window, QStringLiteral("More options")));
        QTest::keyClick(quickWindow, Qt::Key_Escape);
        // Waits until the menu has fully gone: "visible" stays true while a pop-up is still
        // closing.
        QTRY_VERIFY(!menu->property("visible").toBool());
        // One pixel off the last position, so that it counts as a real movement and hover is
        // worked out again.
        QTest::mouseMove(quickWindow, more + QPoint(1, 1));
        QTRY_VERIFY(tipShown(window, QStringLiteral("More options")));

        auto *dialog = window->property("dialog").value<QObject *>();
        QMetaObject::invokeMethod(dialog, "open");
        // The dialog must be fully open before the centre of its button is taken, or the pointer
        // could be sent to a place the button has not reached yet.
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTest::mouseMove(quickWindow, centreOf(QmlHarness::find(window, QStringLiteral("inner"))));
        QTRY_VERIFY(tipShown(window, QStringLiteral("Close")));
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!dialog->property("visible").toBool());

        auto *snack = window->property("snack").value<QObject *>();
        QMetaObject::invokeMethod(snack, "show", Q_ARG(QVariant, QStringLiteral("Saved")), Q_ARG(QVariant, QString()));
        QTRY_VERIFY(snack->property("opened").toBool());
        QTest::mouseMove(quickWindow, more);
        QTRY_VERIFY(tipShown(window, QStringLiteral("More options")));
        // Confirms that the message was still up when the tip appeared. Its timeout of 60000 ms is
        // far longer than the waits here, so it can't run out in between.
        QVERIFY(snack->property("visible").toBool());
        VERIFY_NO_QML_WARNINGS(harness);
    }

    // A sheet whose text wraps only once its width is known grows to its whole content and keeps
    // its bottom on the window's edge: the last button of a confirmation stays on screen.
    void sheetGrowsWithWrappedContent()
    {
        QmlHarness harness;
        QObject *window = harness.loadSource(R"(
            import QtQuick
            import QtQuick.Layouts
            import Velmo
            ThemedWindow {
                width: 420; height: 820; visible: true
                property alias sheet: sheet
                BottomSheet {
                    id: sheet
                    contentItem: ColumnLayout {
                        spacing: 12
                        Text {
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            font.pixelSize: 14
                            text: "Your articles, highlights, and references stay saved in your account. The copy downloaded on this device is removed, and anything that could not upload before sign-out is lost."
                        }
                        FilledButton { Layout.fillWidth: true; text: "Sign out" }
                        OutlinedButton { objectName: "last-button"; Layout.fillWidth: true; text: "Cancel" }
                    }
                }
            })");
        QVERIFY2(window, qPrintable(harness.warnings().join(u'\n')));
        QQuickWindow *quickWindow = QmlHarness::windowOf(window);
        QVERIFY(QTest::qWaitForWindowExposed(quickWindow));
        auto *sheet = window->property("sheet").value<QObject *>();
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(sheet->property("opened").toBool());
        // Wrapping changes the content's implicit height after the first layout, so the sizes are
        // compared again until they settle. Equal values mean the sheet is neither cut short nor
        // stretched.
        QTRY_COMPARE(sheet->property("height").toDouble(), sheet->property("implicitHeight").toDouble());
        // 820 is the window height set in the scene above; the two must change together. A sheet
        // 300 high, for instance, has to sit at y 520.
        QTRY_COMPARE(sheet->property("y").toDouble() + sheet->property("height").toDouble(), 820.0);
        QQuickItem *last = QmlHarness::find(window, QStringLiteral("last-button"));
        QVERIFY(last);
        // The button's lower edge in scene coordinates. It may lie above the window's edge, as
        // padding can follow it, but not below; on failure the message gives the actual position.
        const QPointF bottom = last->mapToScene(QPointF(0, last->height()));
        QVERIFY2(bottom.y() <= 820.0, qPrintable(QString::number(bottom.y())));
        VERIFY_NO_QML_WARNINGS(harness);
    }
};

// Supplies main() with the application object that the windows need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file, and it has to follow the class.
QTEST_MAIN(TestVelmoControls)
#include "tst_velmo_controls.moc"
