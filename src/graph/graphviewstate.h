#pragma once

#include <QObject>
#include <QPointer>

class CGraphTimeFormat;

// What the graph shows: the graph flags, the axis range, the zoom level and the time format of
// the x labels. The rulers and the panel draw from it and follow its signals. The time format
// is not the graph's own: it is read from a followed owner (the main window's, shared by every
// graph of the program), or from a private one while the graph follows none.
class CGraphViewState : public QObject
{
    Q_OBJECT
public:
    explicit CGraphViewState(QObject* pParent = nullptr);

    quint32 GetFlags() const { return m_nFlags; }
    bool HasFlag(quint32 nFlag) const { return (m_nFlags & nFlag) != 0; }
    void SetFlags(quint32 nFlags, bool bRedraw);
    void ToggleFlag(quint32 nFlag, bool bRedraw);

    double GetXFrom() const { return m_dXFrom; }
    double GetXTo() const { return m_dXTo; }
    double GetYFrom() const { return m_dYFrom; }
    double GetYTo() const { return m_dYTo; }
    void GetRange(double& dXFrom, double& dXTo, double& dYFrom, double& dYTo) const;
    void SetRange(double dXFrom, double dXTo, double dYFrom, double dYTo, bool bRedraw);

    int GetZoomLevel() const { return m_nZoomLevel; }
    void SetZoomLevel(int nLevel);

    // 0 date and time, 1 date only, 2 time only.
    int GetTimeFormat() const;
    // Writes to the followed owner, so every graph following it changes with this one.
    void SetTimeFormat(int nFormat);
    // Follows pFormat from now on; nullptr goes back to a private format, keeping the value.
    void FollowTimeFormat(CGraphTimeFormat* pFormat);
    CGraphTimeFormat* GetTimeFormatOwner() const;

Q_SIGNALS:
    // Flags and range travel together; bRedraw asks the views to repaint at once.
    void Changed(bool bRedraw);
    void TimeFormatChanged();
    void ZoomLevelChanged(int nLevel);

private:
    quint32 m_nFlags;
    double m_dXFrom = 0;
    double m_dXTo = 10;
    double m_dYFrom = 0;
    double m_dYTo = 10;
    int m_nZoomLevel = 0;
    CGraphTimeFormat* m_pOwnFormat;
    QPointer<CGraphTimeFormat> m_pFollowed;
};
