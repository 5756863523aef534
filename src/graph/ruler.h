#pragma once

#include <QWidget>

class CGraphData;
class CGraphViewState;
struct SGraphNotify;

// A value ruler beside the panel; draws from the view state and follows its changes.
class FRuler : public QWidget
{
    Q_OBJECT
public:
    FRuler(CGraphData* pData, CGraphViewState* pView, QWidget* pParent);

    // The free square at the ruler's start, where the other ruler lies.
    void SetInset(int nInset);
    int GetInset() const { return m_nInset; }

protected:
    virtual bool IsAxis(int nSelector) const = 0;

    CGraphData* m_pData;
    CGraphViewState* m_pView;
    int m_nInset = 0;

private:
    void OnNotified(const SGraphNotify& notify);
    void OnViewChanged(bool bRedraw);
};

class FHRuler : public FRuler
{
    Q_OBJECT
public:
    FHRuler(CGraphData* pData, CGraphViewState* pView, QWidget* pParent);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    bool IsAxis(int nSelector) const override;
};

class FVRuler : public FRuler
{
    Q_OBJECT
public:
    FVRuler(CGraphData* pData, CGraphViewState* pView, QWidget* pParent);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    bool IsAxis(int nSelector) const override;
};
