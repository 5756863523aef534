#pragma once

#include "graph/graphprops.h"

#include <QDialog>

#include <vector>

class CGraphData;
class CGraphViewState;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The "Properties" sheet: range and flags, the two axes, and the series. Edits are kept here
// and applied together on OK.
class CGraphPropSheet : public QDialog
{
    Q_OBJECT
public:
    CGraphPropSheet(CGraphData* pData, CGraphViewState* pView, QWidget* pParent);

    // Writes every page back into the graph and redraws it.
    void Apply();

private:
    struct SSeriesEdit
    {
        int nSlot;
        GraphRgb rgbColor;
        QString strTitle;
        bool bVisible;
    };
    struct SAxisEdit
    {
        QLineEdit* pTitle;
        QLineEdit* pUnit;
        QSpinBox* pPrecision;
    };

    QWidget* MakeGeneralPage();
    QWidget* MakeAxisPage();
    QWidget* MakeGraphsPage();
    SSeriesEdit* ChosenSeries();
    void ShowChosen();
    void OnChooseColor();
    void OnEditTitle();
    void OnHideShow();
    void OnShowAll();

    CGraphData* m_pData;
    CGraphViewState* m_pView;
    QLineEdit* m_pRange[4] = {};
    QCheckBox* m_pMarks = nullptr;
    QCheckBox* m_pTooltip = nullptr;
    QCheckBox* m_pAxisLines = nullptr;
    SAxisEdit m_axisEdit[2] = {};
    QComboBox* m_pSeriesChooser = nullptr;
    QLineEdit* m_pTitleField = nullptr;
    QPushButton* m_pHideShow = nullptr;
    std::vector<SSeriesEdit> m_aSeries;
};

// The small "Title" dialog that edits a series title.
class CGraphTitleDlg : public QDialog
{
    Q_OBJECT
public:
    CGraphTitleDlg(const QString& strTitle, QWidget* pParent);
    QString GetTitle() const;

private:
    QLineEdit* m_pEdit;
};
