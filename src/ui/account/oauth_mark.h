#pragma once

// The painted mark of a sign-in provider ("google", "apple", "orcid"), drawn with vector
// primitives scaled to the shorter side of the item. Any other provider paints nothing. The mark
// is repainted only when the provider, the ink colour or the size changes. AccountOAuthLogo.qml
// wraps it with the palette's ink.

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace velmo {

class AccountOAuthMark : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString provider READ provider WRITE setProvider NOTIFY providerChanged)
    // The colour of the apple silhouette.
    Q_PROPERTY(QColor ink READ ink WRITE setInk NOTIFY inkChanged)
    // How many times the mark was painted (tests check that it repaints only when it must).
    Q_PROPERTY(int paintCount READ paintCount NOTIFY painted)

public:
    explicit AccountOAuthMark(QQuickItem *parent = nullptr);

    [[nodiscard]] QString provider() const { return m_provider; }
    void setProvider(const QString &provider);
    [[nodiscard]] QColor ink() const { return m_ink; }
    void setInk(const QColor &ink);
    [[nodiscard]] int paintCount() const { return m_paintCount; }

    void paint(QPainter *painter) override;

    // Paints the mark of `provider` into the square of side `side` at the origin.
    static void paintMark(QPainter &painter, const QString &provider, qreal side, const QColor &ink);

Q_SIGNALS:
    void providerChanged();
    void inkChanged();
    void painted();

private:
    QString m_provider;
    QColor m_ink = Qt::black;
    int m_paintCount = 0;
};

} // namespace velmo
