#include "oauth_mark.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace velmo {

namespace {

constexpr QRgb googleRed = 0xFFEA4335;
constexpr QRgb googleYellow = 0xFFFBBC05;
constexpr QRgb googleGreen = 0xFF34A853;
constexpr QRgb googleBlue = 0xFF4285F4;
constexpr QRgb orcidGreen = 0xFFA6CE39;

// A ring of radius 0.38 s and stroke 0.18 s in four arcs, open at the upper right, with the blue
// bar running from the centre to the ring's outer edge.
void paintGoogle(QPainter &p, qreal s)
{
    const qreal radius = 0.38 * s;
    const qreal stroke = 0.18 * s;
    const QRectF ring(s / 2 - radius, s / 2 - radius, 2 * radius, 2 * radius);
    // Angles in degrees, counter-clockwise from three o'clock.
    struct Arc
    {
        qreal from;
        qreal span;
        QRgb colour;
    };
    const Arc arcs[] = {{45, 105, googleRed}, {150, 60, googleYellow}, {210, 105, googleGreen}, {315, 45, googleBlue}};
    for (const Arc &arc : arcs) {
        QPen pen{QColor::fromRgba(arc.colour)};
        pen.setWidthF(stroke);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawArc(ring, qRound(arc.from * 16), qRound(arc.span * 16));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(googleBlue));
    p.drawRect(QRectF(s / 2, s / 2 - stroke / 2, radius + stroke / 2, stroke));
}

// An apple with a bite on the right and a leaf, on a 24-unit grid scaled to the side.
void paintApple(QPainter &p, qreal s, const QColor &ink)
{
    QPainterPath body;
    body.moveTo(12, 7.6);
    body.cubicTo(13.6, 6.4, 16.8, 6.2, 18.4, 8.4);
    body.cubicTo(19.8, 10.4, 19.8, 14.2, 18.2, 17);
    body.cubicTo(17, 19.2, 15.6, 20.8, 14.2, 20.6);
    body.cubicTo(13.3, 20.5, 12.7, 20.1, 12, 20.1);
    body.cubicTo(11.3, 20.1, 10.7, 20.5, 9.8, 20.6);
    body.cubicTo(8.4, 20.8, 7, 19.2, 5.8, 17);
    body.cubicTo(4.2, 14.2, 4.2, 10.4, 5.6, 8.4);
    body.cubicTo(7.2, 6.2, 10.4, 6.4, 12, 7.6);
    body.closeSubpath();
    QPainterPath bite;
    bite.addEllipse(QPointF(20.4, 11.4), 2.6, 2.6);
    QPainterPath leaf;
    leaf.moveTo(12.2, 6.2);
    leaf.cubicTo(12.2, 4.2, 13.6, 2.6, 15.6, 2.4);
    leaf.cubicTo(15.6, 4.4, 14.2, 6, 12.2, 6.2);
    leaf.closeSubpath();
    const QPainterPath apple = body.subtracted(bite).united(leaf);

    p.save();
    p.scale(s / 24, s / 24);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(apple);
    p.restore();
}

// A green disc of radius 0.46 s with the white bold letters "iD" (size 9 at 20 pixels) centred.
void paintOrcid(QPainter &p, qreal s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(orcidGreen));
    p.drawEllipse(QPointF(s / 2, s / 2), 0.46 * s, 0.46 * s);
    QFont font(QStringLiteral("Inter"));
    font.setBold(true);
    font.setPixelSize(qMax(1, qRound(9 * s / 20)));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("iD"));
}

} // namespace

AccountOAuthMark::AccountOAuthMark(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(20, 20);
}

void AccountOAuthMark::setProvider(const QString &provider)
{
    if (provider == m_provider)
        return;
    m_provider = provider;
    Q_EMIT providerChanged();
    update();
}

void AccountOAuthMark::setInk(const QColor &ink)
{
    if (ink == m_ink)
        return;
    m_ink = ink;
    Q_EMIT inkChanged();
    // Only the apple is painted in ink; the other marks keep their own colours.
    if (m_provider == QLatin1String("apple"))
        update();
}

void AccountOAuthMark::paint(QPainter *painter)
{
    ++m_paintCount;
    const qreal side = qMin(width(), height());
    if (side > 0) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->save();
        painter->translate((width() - side) / 2, (height() - side) / 2);
        paintMark(*painter, m_provider, side, m_ink);
        painter->restore();
    }
    Q_EMIT painted();
}

void AccountOAuthMark::paintMark(QPainter &painter, const QString &provider, qreal side, const QColor &ink)
{
    if (provider == QLatin1String("google"))
        paintGoogle(painter, side);
    else if (provider == QLatin1String("apple"))
        paintApple(painter, side, ink);
    else if (provider == QLatin1String("orcid"))
        paintOrcid(painter, side);
}

} // namespace velmo
