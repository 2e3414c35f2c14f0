// The palette's rules: the contrast choice of text colours, WCAG luminance, the topic fallback and
// the interpolation used while the theme fades between light and dark.

#include "velmo_palette.h"

#include <QTest>

using velmo::CollectionColor;
using velmo::ReadingState;
using velmo::VelmoPalette;

namespace {

const QColor white = QColor::fromRgba(0xFFFFFFFF);
const QColor nearBlack = QColor::fromRgba(0xFF121212);

QString describe(const QColor &color)
{
    return QString::number(color.rgba(), 16);
}

} // namespace

class TestVelmoPalette : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onStateColor_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<ReadingState>("state");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("light want") << false << ReadingState::want << white;
        QTest::newRow("light notStarted") << false << ReadingState::notStarted << nearBlack;
        QTest::newRow("light reading") << false << ReadingState::reading << nearBlack;
        QTest::newRow("light read") << false << ReadingState::read << nearBlack;
        QTest::newRow("light abandoned") << false << ReadingState::abandoned << nearBlack;
        QTest::newRow("dark notStarted") << true << ReadingState::notStarted << white;
        QTest::newRow("dark want") << true << ReadingState::want << nearBlack;
        QTest::newRow("dark reading") << true << ReadingState::reading << nearBlack;
        QTest::newRow("dark read") << true << ReadingState::read << nearBlack;
        QTest::newRow("dark abandoned") << true << ReadingState::abandoned << nearBlack;
    }

    void onStateColor()
    {
        QFETCH(bool, dark);
        QFETCH(ReadingState, state);
        QFETCH(QColor, expected);
        const VelmoPalette &palette = dark ? VelmoPalette::dark() : VelmoPalette::light();
        QCOMPARE(describe(palette.onStateColor(state)), describe(expected));
    }

    void onColorForCollectionColours()
    {
        for (const auto color : velmo::CollectionColors::all) {
            QCOMPARE(describe(VelmoPalette::onColorFor(VelmoPalette::light().collectionColor(color))),
                     describe(white));
            QCOMPARE(describe(VelmoPalette::onColorFor(VelmoPalette::dark().collectionColor(color))),
                     describe(nearBlack));
        }
    }

    void contrastRatio_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("expected");
        QTest::newRow("white on black") << white << QColor(Qt::black) << 21.0;
        QTest::newRow("same colour") << QColor::fromRgba(0xFF0F6E78) << QColor::fromRgba(0xFF0F6E78) << 1.0;
        // Opacity does not count: a translucent white contrasts like white.
        QTest::newRow("opacity ignored") << QColor::fromRgba(0x40FFFFFF) << QColor(Qt::black) << 21.0;
        // Mid grey 0x777777: luminance 0.18447, the classic 4.48:1 against white.
        QTest::newRow("grey 77 on white") << QColor::fromRgba(0xFF777777) << white << 4.4781;
        // The low-channel branch (c <= 0.03928 divides by 12.92): 0x0A0A0A has luminance 0.003035.
        QTest::newRow("near black on black") << QColor::fromRgba(0xFF0A0A0A) << QColor(Qt::black) << 1.0607;
    }

    void contrastRatio()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, expected);
        QVERIFY2(qAbs(VelmoPalette::contrastRatio(a, b) - expected) < 1e-3,
                 qPrintable(QString::number(VelmoPalette::contrastRatio(a, b))));
        QCOMPARE(VelmoPalette::contrastRatio(a, b), VelmoPalette::contrastRatio(b, a));
    }

    // The tie rule: a colour exactly as far from white as from near-black takes white.
    void onColorForPrefersWhiteOnATie()
    {
        // Both contrasts are equal where (1.05) / (L + 0.05) == (L + 0.05) / (Lb + 0.05); search the
        // grey ramp for the switch-over and check both sides of it.
        int firstDark = -1;
        for (int v = 0; v < 256; ++v) {
            if (VelmoPalette::onColorFor(QColor(v, v, v)) == nearBlack) {
                firstDark = v;
                break;
            }
        }
        QVERIFY(firstDark > 0);
        const QColor lighter(firstDark, firstDark, firstDark);
        const QColor darker(firstDark - 1, firstDark - 1, firstDark - 1);
        QVERIFY(VelmoPalette::contrastRatio(lighter, nearBlack) > VelmoPalette::contrastRatio(lighter, white));
        QVERIFY(VelmoPalette::contrastRatio(darker, white) >= VelmoPalette::contrastRatio(darker, nearBlack));
        QCOMPARE(VelmoPalette::onColorFor(darker), white);
    }

    void topics_data()
    {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        QTest::newRow("known") << QStringLiteral("Detecção de anomalia") << QColor::fromRgba(0xFFC11C52)
                               << QColor::fromRgba(0xFFFF5B8F);
        QTest::newRow("unknown takes violet") << QStringLiteral("Astronomia") << QColor::fromRgba(0xFF6A1FB0)
                                              << QColor::fromRgba(0xFFC9A7F5);
        // Names are matched exactly: the same words without accents are another topic.
        QTest::newRow("no folding") << QStringLiteral("Deteccao de anomalia") << QColor::fromRgba(0xFF6A1FB0)
                                    << QColor::fromRgba(0xFFC9A7F5);
    }

    void topics()
    {
        QFETCH(QString, topic);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        QCOMPARE(describe(VelmoPalette::light().topicColor(topic)), describe(light));
        QCOMPARE(describe(VelmoPalette::dark().topicColor(topic)), describe(dark));
        QCOMPARE(VelmoPalette::light().topicColors.size(), 9);
    }

    // Roles that are defined in terms of others stay consistent in both variants.
    void derivedRoles()
    {
        for (const VelmoPalette *palette : {&VelmoPalette::light(), &VelmoPalette::dark()}) {
            QCOMPARE(palette->surfaceTranslucent.rgb(), palette->surface.rgb());
            QCOMPARE(palette->surfaceTranslucent.alpha(), 0xB8);
            QCOMPARE(palette->successSoft.rgb(), palette->success.rgb());
            QCOMPARE(palette->successSoft.alpha(), 0x26);
            QCOMPARE(palette->warningSoft.rgb(), palette->stateColor(ReadingState::reading).rgb());
            QCOMPARE(palette->error(), palette->stateColor(ReadingState::abandoned));
            QCOMPARE(palette->collectionColor(CollectionColor::blue), palette->stateColor(ReadingState::want));
        }
        QCOMPARE(VelmoPalette::light().primary, VelmoPalette::dark().primary);
        QVERIFY(VelmoPalette::light() != VelmoPalette::dark());
    }

    // The keyboard's focus ring stands out (3:1, as for any control's outline) from every colour
    // a control sits on, in both variants.
    void focusRingContrasts()
    {
        for (const VelmoPalette *palette : {&VelmoPalette::light(), &VelmoPalette::dark()}) {
            for (const QColor &under : {palette->background, palette->surface, palette->surfaceMuted}) {
                const double ratio = VelmoPalette::contrastRatio(palette->focusRing, under);
                QVERIFY2(ratio >= 3.0, qPrintable(describe(under) + QStringLiteral(": ") + QString::number(ratio)));
            }
        }
    }

    void lerpEnds()
    {
        const VelmoPalette &light = VelmoPalette::light();
        const VelmoPalette &dark = VelmoPalette::dark();
        QVERIFY(light.lerp(dark, 0) == light);
        QVERIFY(light.lerp(dark, 1) == dark);
        QVERIFY(dark.lerp(light, 1) == light);
        QVERIFY(light.lerp(nullptr, 0.5) == light);
        for (const auto &[name, role] : VelmoPalette::roles()) {
            QVERIFY2(light.lerp(dark, 0).*role == light.*role, name);
            QVERIFY2(light.lerp(dark, 1).*role == dark.*role, name);
        }
    }

    void lerpMiddle()
    {
        const VelmoPalette middle = VelmoPalette::light().lerp(VelmoPalette::dark(), 0.5);
        // background 0xFFF8F9FA -> 0xFF121212: each channel halfway, rounded.
        QCOMPARE(describe(middle.background), describe(QColor::fromRgba(0xFF858686)));
        // want 0xFF4A63D9 -> 0xFF6C8CFF.
        QCOMPARE(describe(middle.stateColor(ReadingState::want)), describe(QColor::fromRgba(0xFF5B78EC)));
        // Opacity is interpolated too: successSoft 0x26 in both stays 0x26.
        QCOMPARE(middle.successSoft.alpha(), 0x26);
        QCOMPARE(middle.topicColors.size(), 9);
    }

    // A topic only one side knows takes the other side's violet.
    void lerpTopicMissingOnOneSide()
    {
        VelmoPalette withExtra = VelmoPalette::light();
        withExtra.topicColors.insert(QStringLiteral("Robótica"), QColor::fromRgba(0xFF000000));
        const VelmoPalette &dark = VelmoPalette::dark();
        const VelmoPalette there = withExtra.lerp(dark, 1);
        QCOMPARE(describe(there.topicColor(QStringLiteral("Robótica"))), describe(dark.violet));
        // The map follows this palette's names: the other way round the extra topic is not there.
        const VelmoPalette back = dark.lerp(withExtra, 1);
        QVERIFY(!back.topicColors.contains(QStringLiteral("Robótica")));
        QCOMPARE(describe(back.topicColor(QStringLiteral("Robótica"))), describe(withExtra.violet));
    }
};

QTEST_APPLESS_MAIN(TestVelmoPalette)
#include "tst_velmo_palette.moc"
