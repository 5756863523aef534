#pragma once

#include "graph/graphdata.h"

#include <QMainWindow>
#include <QWidget>

class CGraphPanel;
class CGraphTimeFormat;
class CGraphViewState;
class CPointViewBar;
class FHRuler;
class FVRuler;
class QPainter;

// Lays out the rulers and the panel: horizontal ruler on top, vertical ruler on the left, both
// one ruler thick, the panel in the rest.
class CGraphContainer : public QWidget
{
    Q_OBJECT
public:
    CGraphContainer(CGraphData* pData, CGraphViewState* pView, QWidget* pParent);

    CGraphPanel* GetPanel() const { return m_pPanel; }
    FHRuler* GetHRuler() const { return m_pHRuler; }
    FVRuler* GetVRuler() const { return m_pVRuler; }

protected:
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    FHRuler* m_pHRuler;
    FVRuler* m_pVRuler;
    CGraphPanel* m_pPanel;
};

// The frame inside the graph window: the container and the dockable "Points" bar.
class CGraphFrame : public QMainWindow
{
    Q_OBJECT
public:
    CGraphFrame(CGraphData* pData, CGraphViewState* pView, QWidget* pParent);

    CGraphContainer* GetContainer() const { return m_pContainer; }
    CPointViewBar* GetPointsBar() const { return m_pBar; }

private:
    CGraphContainer* m_pContainer;
    CPointViewBar* m_pBar;
};

// The graph the viewers talk to: a fixed table of series drawn against two rulers, with zoom,
// a tooltip, properties and a "Points" bar.
class CGraphWnd : public QWidget
{
    Q_OBJECT
public:
    explicit CGraphWnd(int nCapacity, QWidget* pParent = nullptr);
    ~CGraphWnd() override;

    int AddGraph(const QColor& color, const QString& strTitle, bool bRedraw = false,
                 bool bSorted = true, bool bAllowDuplicates = false);
    int RemoveGraph(int nSlot, bool bRedraw = false);
    CGraphProps* GetGraph(int nSlot) const;
    int GetGraphCount() const;
    CGraphProps* GetFirstGraph(int& nPos) const;
    CGraphProps* GetNextGraph(int& nPos) const;
    // Returns nIndex as given (so -1 for a sorted insertion), or -1 for an empty slot.
    int AddPoint(int nSlot, double x, double y, bool bRedraw = false, int nIndex = -1);
    int SetPoint(int nSlot, int nIndex, double x, double y, bool bRedraw = false);
    int RemovePoint(int nSlot, int nIndex, bool bRedraw = false);
    void ClearPoints(int nSlot = -1, bool bRedraw = false);
    void ReservePoints(int nSlot, qsizetype nCount);

    void SetGraphFlags(quint32 nFlags, bool bRedraw = false);
    quint32 GetGraphFlags() const;
    void SetAxisRange(double dXFrom, double dXTo, double dYFrom, double dYTo, bool bRedraw = false);
    void GetAxisRange(double& dXFrom, double& dXTo, double& dYFrom, double& dYTo) const;
    bool GetDataBounds(double& dMinX, double& dMaxX, double& dMinY, double& dMaxY) const;
    bool SetDataBounds(double dMinX, double dMaxX, double dMinY, double dMaxY);
    const CAxisProps& GetAxisProps(int nSelector) const;
    void SetAxisProps(const QString& strTitle, const QString& strUnit, int nPrecision,
                      int nSelector, bool bRedraw = false);
    void FormatAxisValue(double dValue, int nSelector, int nKind, QString& strText) const;
    // Bit 0 the panel, bit 2 the rulers.
    void Redraw(int nWhat);
    // Bit 0 show, bit 1 hide, bit 2 / bit 3 the bar's own updating off / on.
    void ShowPointsBar(int nWhat);

    void SetLabelList(const QAbstractItemModel* pModel);
    void SetChannelVisibility(int nChannel, bool bShown);
    bool GetChannelVisibility(int nChannel) const;
    // 0 date and time, 1 date only, 2 time only. Setting it changes the followed owner, so
    // every graph following the same owner changes too.
    void SetTimeFormat(int nFormat);
    int GetTimeFormat() const;
    // The graph takes its time format from pFormat and follows its changes (the viewers pass
    // the main window's); nullptr leaves it a private one.
    void FollowTimeFormat(CGraphTimeFormat* pFormat);

    // A panel command by id; false when nobody handles it.
    bool OnCommand(int nId);
    // The graph as on the screen, laid out in rc of any device (printer, clipboard image).
    void Render(QPainter& painter, const QRect& rc) const;
    static void RenderLegend(QPainter& painter, int y, int nPageHeight, int nPageWidth,
                             int nLayout);

    CGraphData* GetData() const { return m_pData; }
    CGraphViewState* GetViewState() const { return m_pView; }
    CGraphPanel* GetPanel() const;
    CPointViewBar* GetPointsBar() const;
    FHRuler* GetHRuler() const;
    FVRuler* GetVRuler() const;

Q_SIGNALS:
    // The user asked for the graph time format dialog; the owner opens it and calls SetTimeFormat.
    void TimeFormatRequested();
    // After a zoom in, the row at the new left edge, for the viewer's table.
    void ZoomedToRow(int nRow);
    void ZoomLevelChanged(int nLevel);

private:
    void OpenProperties();

    CGraphData* m_pData;
    CGraphViewState* m_pView;
    CGraphFrame* m_pFrame;
};
