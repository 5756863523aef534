#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

class CLiveListModel;
class CPlantMarkers;

// The live markers over the plant picture: a transparent layer laid over the picture's
// control. Instruments dropped from the live list get a marker where they land; a marker is
// moved by dragging it, taken off by dragging it off the picture or from its context menu,
// and a click on it asks for the instrument's window. Each change is written to the marker
// file at once. The places and their rules are CPlantMarkers'; this only draws and listens.
class CPlantMarkerLayer : public QWidget
{
    Q_OBJECT

public:
    // Covers `picture`'s contents and follows its size.
    CPlantMarkerLayer(CPlantMarkers& markers, const QString& path, CLiveListModel& list,
                      QWidget* picture);

    // The size of the picture shown, centred, at its own size; an empty size hides the
    // markers (no picture to put them on).
    void SetPictureSize(const QSize& size);
    QRectF PictureRect() const;
    // The box a marker is drawn in (layer coordinates); empty when the instrument has none.
    QRectF MarkerRect(int address) const;
    // The marker under a point, -1 for none. The last drawn (on top) wins.
    int MarkerAt(const QPointF& point) const;
    // Places or moves a marker to a point of the layer and saves; false off the picture.
    bool PlaceAt(int address, const QPointF& point);
    void RemoveMarker(int address);

Q_SIGNALS:
    void MarkerClicked(int address);
    void SaveFailed(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct SBoxes
    {
        QRectF caption;
        QRectF dot;
    };
    QString Caption(int address) const;
    SBoxes BoxesAt(int address, const QPointF& anchor) const;
    void Save();
    void FollowPicture();

    CPlantMarkers& m_markers;
    QString m_strPath;
    CLiveListModel& m_list;
    QSize m_pictureSize;
    // A marker pressed with the left button, and whether it is being moved.
    int m_nPressed = -1;
    bool m_bMoving = false;
    QPointF m_pressPos;
    QPointF m_grabOffset; // press point minus the marker's anchor
    QPointF m_dragPos;
};
