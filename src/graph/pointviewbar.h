/*
 * Declares the points bar, a QDockWidget that pairs a series combo box with a table of points.
 * Getters expose its model and both child widgets.
 */
#pragma once

#include <QDockWidget>

class CGraphData;
class CPointListModel;
class QComboBox;
class QTableView;
struct SGraphNotify;

// The dockable "Points" bar: a series chooser above the list of the chosen series' points.
class CPointViewBar : public QDockWidget
{
    Q_OBJECT
public:
    CPointViewBar(CGraphData* pData, QWidget* pParent);

    CPointListModel* GetModel() const { return m_pModel; }
    QComboBox* GetChooser() const { return m_pChooser; }
    QTableView* GetList() const { return m_pList; }

Q_SIGNALS:
    // Emitted with GC_PROPERTIES when the context menu's Properties entry is chosen.
    void CommandRequested(int nId);

protected:
    void showEvent(QShowEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;

private:
    void OnNotified(const SGraphNotify& notify);
    void OnChooserChanged(int nItem);
    void OnContextMenu(const QPoint& pt);
    void UpdateEntryLooks();

    CGraphData* m_pData;
    QComboBox* m_pChooser;
    QTableView* m_pList;
    CPointListModel* m_pModel;
};
