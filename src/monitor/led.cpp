/*
 * Paints a round lamp as a radially shaded circle, bright in its colour when on and dark when off,
 * and repaints only when its look changes.
 */
#include "monitor/led.h"

#include <QPainter>
#include <QRadialGradient>

CLed::CLed(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CLed::SetOn(bool on)
{
    // Repaints only on a real change of state; SetColor always repaints.
    if (m_bOn == on)
        return;
    m_bOn = on;
    update();
}

void CLed::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

QSize CLed::sizeHint() const
{
    return QSize(18, 18);
}

void CLed::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Two pixels under the shorter side keep the 1-pixel rim inside the widget. An 18x18 widget
    // gives a 16-pixel bulb at (1,1).
    const int side = std::min(width(), height()) - 2;
    const QRectF bulb((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const QColor core = m_bOn ? m_color.lighter(150) : m_color.darker(420);
    const QColor rim = m_bOn ? m_color : m_color.darker(600);
    // Shifting the centre up and left by a sixth of the side puts the highlight at the top left.
    QRadialGradient gradient(bulb.center() - QPointF(side / 6.0, side / 6.0), side / 1.6);
    gradient.setColorAt(0.0, core);
    gradient.setColorAt(1.0, rim);
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    painter.setBrush(gradient);
    painter.drawEllipse(bulb);
}
