#pragma once

#include "graph/axisprops.h"
#include "graph/graphprops.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>

#include <array>
#include <memory>
#include <vector>

// Notification codes by which every change reaches the panel and the "Points" bar.
enum GraphNotifyCode : int
{
    GN_POINT_ADDED = 1,
    GN_POINT_REMOVED = 2,
    GN_POINT_CHANGED = 3,
    GN_GRAPH_ADDED = 4,
    GN_GRAPH_REMOVED = 5,
    GN_POINTS_CLEARED = 6,
    GN_FLAGS_RANGE = 8,
    GN_AXIS_PROPS = 9,
    GN_REDRAW = 10,
    GN_UPDATING_ON = 11,
    GN_UPDATING_OFF = 12,
};

struct SGraphNotify
{
    int nCode = 0;
    int nSlot = -1;
    int nIndex = -1;
    bool bRedraw = false;
};

// Graph flags, held by the view state.
enum GraphFlag : quint32
{
    GF_AUTO_EXTEND = 1,
    GF_POINT_MARKS = 2,
    GF_MOUSE_TOOLTIP = 4,
    GF_AXIS_LINES = 8,
    GF_MARKS_ONLY = 16,
};
inline constexpr quint32 GRAPH_FLAGS_DEFAULT = GF_AUTO_EXTEND | GF_POINT_MARKS | GF_AXIS_LINES;

// Panel command ids, shared with the viewers.
enum GraphCommand : int
{
    GC_POINT_MARKS = 0x1001,
    GC_MARKS_ONLY = 0x1002,
    GC_MOUSE_TOOLTIP = 0x1003,
    GC_AXIS_LINES = 0x1004,
    GC_ZOOM_TOOL = 0x1005,
    GC_ZOOM_IN = 0x1006,
    GC_ZOOM_IN2 = 0x1007,
    GC_ZOOM_OUT = 0x1008,
    GC_FIT_X = 0x1009,
    GC_FIT_Y = 0x100A,
    GC_FIT_BOTH = 0x100B,
    GC_POINTS_BAR = 0x100C,
    GC_PROPERTIES = 0x100D,
    GC_TIME_FORMAT = 0x100E,
};

// Redraw and ShowPointsBar selectors.
enum : int
{
    REDRAW_PANEL = 1,
    REDRAW_RULERS = 4,
    POINTS_BAR_SHOW = 1,
    POINTS_BAR_HIDE = 2,
    POINTS_BAR_UPDATING_OFF = 4,
    POINTS_BAR_UPDATING_ON = 8,
};

inline constexpr int GRAPH_CHANNELS = 5;
inline constexpr int AXIS_Y = 0;
inline constexpr int AXIS_X = 1;

// The graph's data: a fixed table of series, the two axes' properties, the label list and the
// channel visibility. Every change is announced through Notified.
class CGraphData : public QObject
{
    Q_OBJECT
public:
    explicit CGraphData(int nCapacity, QObject* pParent = nullptr);
    ~CGraphData() override;

    int GetCapacity() const { return int(m_aSeries.size()); }

    int AddGraph(GraphRgb rgbColor, const QString& strTitle, bool bRedraw, bool bSorted,
                 bool bAllowDuplicates);
    int RemoveGraph(int nSlot, bool bRedraw);
    CGraphProps* GetGraph(int nSlot) const;
    int GetGraphCount() const { return m_nCount; }
    CGraphProps* GetFirstGraph(int& nPos) const;
    CGraphProps* GetNextGraph(int& nPos) const;

    int AddPoint(int nSlot, double x, double y, bool bRedraw, int nIndex = -1);
    int SetPoint(int nSlot, int nIndex, double x, double y, bool bRedraw);
    int RemovePoint(int nSlot, int nIndex, bool bRedraw);
    void ClearPoints(int nSlot, bool bRedraw);
    // Room for nCount points, so a known-size load never over-allocates.
    void ReservePoints(int nSlot, qsizetype nCount);

    bool GetDataBounds(double& dMinX, double& dMaxX, double& dMinY, double& dMaxY) const;
    bool SetDataBounds(double dMinX, double dMaxX, double dMinY, double dMaxY);

    const CAxisProps& GetAxisProps(int nSelector) const;
    void SetAxisProps(const QString& strTitle, const QString& strUnit, int nPrecision,
                      int nSelector, bool bRedraw);
    QString FormatAxisValue(double dValue, int nSelector, int nKind) const;

    // Series colour, title and visibility, changed by the properties sheet.
    void SetGraphColor(int nSlot, GraphRgb rgbColor);
    void SetGraphTitle(int nSlot, const QString& strTitle);
    void SetGraphVisible(int nSlot, bool bVisible);

    // Column 0 gives each row's time text, columns 1 to 5 the channel values.
    void SetLabelList(const QAbstractItemModel* pModel) { m_pLabels = pModel; }
    const QAbstractItemModel* GetLabelList() const { return m_pLabels.data(); }
    void SetChannelVisibility(int nChannel, bool bShown);
    bool GetChannelVisibility(int nChannel) const;
    const unsigned char* GetChannelVisibilityArray() const { return m_aChannelVisible.data(); }

    void Notify(int nCode, int nSlot, int nIndex, bool bRedraw);

Q_SIGNALS:
    void Notified(const SGraphNotify& notify);

private:
    std::vector<std::unique_ptr<CGraphProps>> m_aSeries;
    int m_nCount = 0;
    CAxisProps m_axisY;
    CAxisProps m_axisX;
    QPointer<const QAbstractItemModel> m_pLabels;
    std::array<unsigned char, GRAPH_CHANNELS> m_aChannelVisible{1, 1, 1, 1, 1};
};

Q_DECLARE_METATYPE(SGraphNotify)
