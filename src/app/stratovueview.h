#pragma once

#include "app/viewlayout.h"

#include <QImage>
#include <QWidget>

class CLiveListView;
class CPlantMarkerLayer;
class CPlantOverview;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// The main view: the plant picture on the left, the list of instruments on the right. The
// two controls keep the proportions of the form when the view is resized.
class CStratovueView : public QWidget
{
    Q_OBJECT

public:
    explicit CStratovueView(QWidget* parent = nullptr);
    ~CStratovueView() override;

    // The running program's view (the last one constructed), or nullptr.
    static CStratovueView* Instance();

    // Loads "Plant.bmp" of `folder` in place of the current picture; a missing or unreadable
    // file leaves the picture empty.
    void ReloadPlantPicture(const QString& folder);
    QImage PlantImage() const { return m_plant; }

    void AddInstrumentRow(const QString& address, const QString& userCode, const QString& serial);
    void RemoveInstrumentRow(const QString& address);
    // The setup dialog changed an instrument's address or user code.
    void ChangeInstrumentRow(const QString& oldAddress, const QString& address,
                             const QString& userCode);
    void DeleteAllInstrumentRows();
    QTreeWidget* InstrumentList() const { return m_pList; }
    QLabel* PictureControl() const { return m_pPicture; }

    // Shows the overview's live list in place of the plain instrument list, and its markers
    // over the plant picture. The plain list keeps its rows, hidden.
    void AttachOverview(CPlantOverview& overview);
    CLiveListView* LiveList() const { return m_pLiveList; }
    CPlantMarkerLayer* MarkerLayer() const { return m_pMarkers; }

Q_SIGNALS:
    // A row of the instrument list was double-clicked.
    void InstrumentRowActivated(int row);
    // A marker of the plant picture was clicked.
    void MarkerClicked(int address);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnItemDoubleClicked(QTreeWidgetItem* item);

    QLabel* m_pPicture = nullptr;
    QTreeWidget* m_pList = nullptr;
    CPlantOverview* m_pOverview = nullptr;
    CLiveListView* m_pLiveList = nullptr;
    CPlantMarkerLayer* m_pMarkers = nullptr;
    QImage m_plant;
    SViewControls m_initial;
};
