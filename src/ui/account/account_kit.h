#pragma once

// AccountKit: the two layout rules shared by the account screens (sign-in, registration, password
// recovery, terms). QML reads it as the singleton `AccountKit`:
//     AccountKit.accountWide(Window.width)    // true from 1000 logical pixels on
//     AccountKit.accountRadius(Window.width)  // 12 when wide, 28 otherwise
// The static functions answer the same for C++.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace velmo {

class AccountKit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr qreal wideFrom = 1000;
    static constexpr int wideRadius = 12;
    static constexpr int narrowRadius = 28;

    // Not default-constructible on purpose: QML takes the process's instance through create().
    explicit AccountKit(QObject *parent);

    [[nodiscard]] static AccountKit *instance();
    static AccountKit *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    [[nodiscard]] static bool isWide(qreal windowWidth) { return windowWidth >= wideFrom; }
    [[nodiscard]] static int radiusFor(qreal windowWidth) { return isWide(windowWidth) ? wideRadius : narrowRadius; }

    Q_INVOKABLE [[nodiscard]] bool accountWide(qreal windowWidth) const { return isWide(windowWidth); }
    Q_INVOKABLE [[nodiscard]] int accountRadius(qreal windowWidth) const { return radiusFor(windowWidth); }
};

} // namespace velmo
