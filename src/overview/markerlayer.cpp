/*
 * Draws each placed marker over the plant picture as a dot with a coloured caption box, and turns
 * mouse and drag events into marker changes. The layer covers the picture widget's contents and
 * follows its resizes through an event filter. Marker places are converted between picture
 * fractions and layer pixels with MarkerToWidget and WidgetToMarker. A left press records the
 * marker and its grab offset, and moving past the drag distance turns the press into a move. The
 * release then either emits MarkerClicked, removes the marker, or stores its new place, while
 * drops from the live list place new markers; every change is saved and repainted at once.
 */
#include "overview/markerlayer.h"

#include "overview/livelistmodel.h"
#include "overview/plantmarkers.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {
// Marker geometry in layer pixels: the dot's radius, the space between dot and caption, and the
// caption's inner padding across and down.
constexpr double kDotRadius = 5.0;
constexpr double kGap = 4.0;
constexpr double kPadX = 6.0;
constexpr double kPadY = 3.0;

// Splits a 0xRRGGBB value into its three bytes, e.g. 0x336699 gives red 51, green 102, blue 153.
QColor FromRgb(std::uint32_t rgb)
{
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// The address carried in a drag's instrument data as decimal text, or -1 when that data is absent
// or is not a whole number.
int DroppedAddress(const QMimeData* mime)
{
    if (!mime || !mime->hasFormat(QLatin1String(INSTRUMENT_MIME_TYPE)))
        return -1;
    bool ok = false;
    const int address = mime->data(QLatin1String(INSTRUMENT_MIME_TYPE)).toInt(&ok);
    return ok ? address : -1;
}
} // namespace

CPlantMarkerLayer::CPlantMarkerLayer(CPlantMarkers& markers, const QString& path,
                                     CLiveListModel& list, QWidget* picture)
    : QWidget(picture), m_markers(markers), m_strPath(path), m_list(list)
{
    // Without this, drags from the live list never reach dragEnterEvent or dropEvent.
    setAcceptDrops(true);
    // Captions a little smaller than the window text, so they cover less of the plant.
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    setFont(small);
    setAttribute(Qt::WA_TranslucentBackground);
    // The layer is a child of the picture, so it must hear of the picture's resizes to keep
    // covering it.
    picture->installEventFilter(this);
    FollowPicture();
    // Values, states and user codes change with every reading.
    connect(&m_list, &QAbstractItemModel::dataChanged, this, [this] { update(); });
    connect(&m_list, &QAbstractItemModel::modelReset, this, [this] { update(); });
    connect(&m_list, &QAbstractItemModel::rowsInserted, this, [this] { update(); });
    connect(&m_list, &QAbstractItemModel::rowsRemoved, this, [this] { update(); });
}

void CPlantMarkerLayer::FollowPicture()
{
    // contentsRect is in the picture's own coordinates, which are the layer's parent coordinates,
    // so the layer lands exactly over the contents.
    setGeometry(parentWidget()->contentsRect());
}

bool CPlantMarkerLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        FollowPicture();
    // The event is never consumed, so the picture still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void CPlantMarkerLayer::SetPictureSize(const QSize& size)
{
    m_pictureSize = size;
    update();
}

QRectF CPlantMarkerLayer::PictureRect() const
{
    return PictureRectIn(QRectF(rect()), m_pictureSize);
}

QString CPlantMarkerLayer::Caption(int address) const
{
    // The user code is preferred; without one the address is padded to three digits (5 gives
    // "005"), and a known temperature follows after two spaces.
    QString name = m_list.UserCodeOf(address);
    if (name.isEmpty())
        name = QStringLiteral("%1").arg(address, 3, 10, QLatin1Char('0'));
    const QString temperature = m_list.TemperatureOf(address);
    return temperature.isEmpty() ? name : name + QStringLiteral("  ") + temperature;
}

CPlantMarkerLayer::SBoxes CPlantMarkerLayer::BoxesAt(int address, const QPointF& anchor) const
{
    // The caption box is the text's width plus padding on both sides and one line's height plus
    // padding above and below, centred vertically on the anchor.
    const QFontMetricsF metrics(font());
    const QSizeF size(metrics.horizontalAdvance(Caption(address)) + 2 * kPadX,
                      metrics.height() + 2 * kPadY);
    // The caption sits right of the dot, or left of it near the layer's right edge.
    double left = anchor.x() + kDotRadius + kGap;
    // In a 300-pixel layer with an 80-pixel caption, an anchor at x=100 puts the caption at 109,
    // but one at x=250 would end at 339, so the caption moves to 250-5-4-80=161.
    if (left + size.width() > width())
        left = anchor.x() - kDotRadius - kGap - size.width();
    SBoxes boxes;
    boxes.caption = QRectF(QPointF(left, anchor.y() - size.height() / 2.0), size);
    boxes.dot =
        QRectF(anchor - QPointF(kDotRadius, kDotRadius), QSizeF(2 * kDotRadius, 2 * kDotRadius));
    return boxes;
}

QRectF CPlantMarkerLayer::MarkerRect(int address) const
{
    const auto place = m_markers.Position(address);
    if (!place || m_pictureSize.isEmpty())
        return QRectF();
    const SBoxes boxes = BoxesAt(address, MarkerToWidget(*place, PictureRect()));
    return boxes.caption.united(boxes.dot);
}

int CPlantMarkerLayer::MarkerAt(const QPointF& point) const
{
    const QList<int> addresses = m_markers.Addresses();
    // Addresses come in ascending order, the order paintEvent draws them in, so walking backwards
    // finds the topmost marker first.
    for (auto it = addresses.crbegin(); it != addresses.crend(); ++it)
        if (MarkerRect(*it).contains(point))
            return *it;
    return -1;
}

bool CPlantMarkerLayer::PlaceAt(int address, const QPointF& point)
{
    const QRectF picture = PictureRect();
    // A new marker must land strictly inside the picture, unlike a moved one, which may be let go
    // within the drop-off margin.
    if (picture.isEmpty() || !picture.contains(point))
        return false;
    m_markers.Place(address, WidgetToMarker(point, picture));
    Save();
    return true;
}

void CPlantMarkerLayer::RemoveMarker(int address)
{
    if (m_markers.Remove(address))
        Save();
}

void CPlantMarkerLayer::Save()
{
    // Repainted before writing, so the change shows even when the file cannot be written.
    update();
    if (!m_markers.Save(m_strPath))
        Q_EMIT SaveFailed(m_strPath);
}

void CPlantMarkerLayer::paintEvent(QPaintEvent*)
{
    if (m_pictureSize.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF picture = PictureRect();
    for (int address : m_markers.Addresses()) {
        // Every address comes from the same map, so Position always has a value here.
        QPointF anchor = MarkerToWidget(*m_markers.Position(address), picture);
        // The marker being moved is drawn at the pointer minus the grab offset, so the grabbed
        // point stays under the pointer.
        if (address == m_nPressed && m_bMoving)
            anchor = m_dragPos - m_grabOffset;
        // Instruments without a live-list row get a fixed fill, a dashed outline and never the
        // alarm text colour; stale rows get a dashed outline, darker text and italics.
        const bool known = m_list.RowOf(address) >= 0;
        const LiveState state = m_list.StateOf(address);
        const bool stale = m_list.IsStale(address);
        const QColor fill = FromRgb(known ? LiveStateRgb(state) : 0xC8C8C8);
        const QColor text = state == LiveState::Alarm && known ? FromRgb(LIVE_RGB_ALARM_TEXT)
                            : stale                            ? QColor(70, 70, 70)
                                                               : QColor(Qt::black);
        const SBoxes boxes = BoxesAt(address, anchor);

        QPen outline(QColor(30, 30, 30), 1.0);
        if (stale || !known)
            outline.setStyle(Qt::DashLine);
        painter.setPen(outline);
        painter.setBrush(fill);
        painter.drawRoundedRect(boxes.caption, 4, 4);
        painter.drawEllipse(boxes.dot);
        painter.setPen(text);
        QFont captionFont = font();
        captionFont.setItalic(stale);
        painter.setFont(captionFont);
        painter.drawText(boxes.caption, Qt::AlignCenter, Caption(address));
    }
}

void CPlantMarkerLayer::mousePressEvent(QMouseEvent* event)
{
    // Only a left press on a marker starts a press; anything else goes to QWidget.
    const int address = event->button() == Qt::LeftButton ? MarkerAt(event->position()) : -1;
    if (address < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_nPressed = address;
    m_bMoving = false;
    m_pressPos = event->position();
    // The offset keeps the marker from jumping to the pointer when the move begins.
    m_grabOffset = m_pressPos - MarkerToWidget(*m_markers.Position(address), PictureRect());
}

void CPlantMarkerLayer::mouseMoveEvent(QMouseEvent* event)
{
    if (m_nPressed < 0)
        return;
    // Until the pointer has travelled the platform's start-drag distance, the press still counts
    // as a click.
    if (!m_bMoving &&
        (event->position() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_bMoving = true;
    m_dragPos = event->position();
    // The forbidden cursor shows that releasing here would take the marker off.
    setCursor(IsDraggedOff(m_dragPos - m_grabOffset, PictureRect()) ? Qt::ForbiddenCursor
                                                                    : Qt::ClosedHandCursor);
    update();
}

void CPlantMarkerLayer::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared first, so every path out of here leaves no pressed marker.
    const int address = std::exchange(m_nPressed, -1);
    if (address < 0 || event->button() != Qt::LeftButton)
        return;
    unsetCursor();
    if (!std::exchange(m_bMoving, false)) {
        Q_EMIT MarkerClicked(address);
        return;
    }
    const QRectF picture = PictureRect();
    // The release position is used rather than the last move's, so the stored place matches where
    // the button came up.
    const QPointF anchor = event->position() - m_grabOffset;
    if (IsDraggedOff(anchor, picture)) {
        RemoveMarker(address);
        return;
    }
    // Dropped just outside the edge: it stays on the edge.
    m_markers.Place(address, WidgetToMarker(anchor, picture));
    Save();
}

void CPlantMarkerLayer::contextMenuEvent(QContextMenuEvent* event)
{
    const int address = MarkerAt(event->pos());
    if (address < 0)
        return;
    QMenu menu(this);
    QAction* open = menu.addAction(QStringLiteral("Show instrument window"));
    QAction* remove = menu.addAction(QStringLiteral("Remove marker"));
    // exec blocks until the menu closes and returns null when it is dismissed, so a dismissed menu
    // does nothing.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == open)
        Q_EMIT MarkerClicked(address);
    else if (chosen == remove)
        RemoveMarker(address);
}

void CPlantMarkerLayer::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag is taken only when it carries an instrument address and a picture is shown.
    if (DroppedAddress(event->mimeData()) >= 0 && !m_pictureSize.isEmpty())
        event->acceptProposedAction();
}

void CPlantMarkerLayer::dragMoveEvent(QDragMoveEvent* event)
{
    // Drops are offered only over the picture itself, the same rule PlaceAt keeps.
    if (PictureRect().contains(event->position()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CPlantMarkerLayer::dropEvent(QDropEvent* event)
{
    const int address = DroppedAddress(event->mimeData());
    // The drop is accepted only when PlaceAt placed and saved the marker.
    if (address >= 0 && PlaceAt(address, event->position()))
        event->acceptProposedAction();
}
