#pragma once

// VelmoTheme: the palette the interface shows right now and the theme mode that picks it. A change
// between light and dark animates every colour role over 200 ms (VelmoPalette::lerp), so bindings
// to `palette` fade instead of jumping. QML reads it as the singleton `VelmoTheme`.

#include "velmo_palette.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace velmo {

class VelmoTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(velmo::VelmoPalette palette READ palette NOTIFY paletteChanged)
    // "system", "light" or "dark".
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    // Whether the mode resolves to the dark palette (where the animation is heading).
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(bool systemDark READ systemDark WRITE setSystemDark NOTIFY systemDarkChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString readingFontFamily READ readingFontFamily CONSTANT)
    Q_PROPERTY(QString codeFontFamily READ codeFontFamily CONSTANT)
    Q_PROPERTY(int animationDuration READ animationDuration CONSTANT)

public:
    static constexpr int defaultAnimationDuration = 200;

    // Deliberately not default-constructible: Qt 6.4 builds a QML singleton with a default
    // constructor in preference to create(), which would give QML a second theme.
    explicit VelmoTheme(QObject *parent);
    ~VelmoTheme() override;

    // The process's theme (the one QML sees); created on first use when the application made none.
    [[nodiscard]] static VelmoTheme *instance();
    static VelmoTheme *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    // Registers the packaged typefaces ("Inter" for the interface, "Literata" for reading, "DejaVu
    // Sans Mono" for program code) with the font database and makes Inter the application's font;
    // answers the families available.
    static QStringList loadFonts();

    [[nodiscard]] const VelmoPalette &palette() const { return m_palette; }
    [[nodiscard]] QString mode() const { return m_mode; }
    void setMode(const QString &mode);
    [[nodiscard]] bool dark() const;
    [[nodiscard]] bool systemDark() const { return m_systemDark; }
    void setSystemDark(bool dark);
    [[nodiscard]] static QString fontFamily() { return QStringLiteral("Inter"); }
    [[nodiscard]] static QString readingFontFamily() { return QStringLiteral("Literata"); }
    // The monospace face of program code: the packaged one (without ligatures), else the platform's
    // fixed-pitch font.
    [[nodiscard]] static QString codeFontFamily();
    [[nodiscard]] static QString packagedCodeFontFamily() { return QStringLiteral("DejaVu Sans Mono"); }
    [[nodiscard]] int animationDuration() const { return m_animation.duration(); }
    // Tests use 0 to switch at once.
    void setAnimationDuration(int ms) { m_animation.setDuration(ms); }
    [[nodiscard]] bool animating() const { return m_animation.state() == QAbstractAnimation::Running; }

    // Colour helpers for views; states and collection colours by their names ("want", "teal").
    // An unknown name answers the palette's ink (a programming error made visible, not a crash).
    Q_INVOKABLE [[nodiscard]] QColor stateColor(const QString &state) const;
    Q_INVOKABLE [[nodiscard]] QColor onStateColor(const QString &state) const;
    Q_INVOKABLE [[nodiscard]] QColor collectionColor(const QString &color) const;
    Q_INVOKABLE [[nodiscard]] QColor topicColor(const QString &topic) const;
    Q_INVOKABLE [[nodiscard]] static QColor onColorFor(const QColor &color);
    // `color` with its opacity multiplied by `opacity` (0..1): "primary at 15 %".
    Q_INVOKABLE [[nodiscard]] static QColor withOpacity(const QColor &color, double opacity);

Q_SIGNALS:
    void paletteChanged();
    void modeChanged();
    void darkChanged();
    void systemDarkChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retarget(bool wasDark);
    [[nodiscard]] static bool readSystemDark();

    VelmoPalette m_palette = VelmoPalette::light();
    VelmoPalette m_from = VelmoPalette::light();
    VelmoPalette m_to = VelmoPalette::light();
    QString m_mode = QStringLiteral("system");
    bool m_systemDark = false;
    QVariantAnimation m_animation;
};

} // namespace velmo
