#pragma once

#include "review/reviewdlg.h"

class QComboBox;

// "Stratovue Log Viewer": one log file (.ldn) in a table of five columns per instrument, and a
// graph of the five channels of the instrument chosen in "CURRENT PLOT".
class CDispayLoggedDataDlg : public CReviewDlg
{
    Q_OBJECT
public:
    CDispayLoggedDataDlg(IUserInterface& ui, const QString& strPath,
                         const QString& strProgramFolder, CGraphTimeFormat* pTimeFormat,
                         QWidget* pParent = nullptr);

    void Load() override;
    // "CURRENT PLOT": position of the instrument to plot.
    void ChooseInstrument(int nPosition);
    int GetFirstColumn() const { return m_nFirstColumn; }
    QComboBox* GetCurrentPlot() const { return m_pCurrentPlot; }
    CReviewTableModel* GetMainModel() const { return m_pMainModel; }
    // The hidden per-instrument table: the graph's labels and what is printed.
    CReviewTableModel* GetInstrumentModel() const { return m_pInstrModel; }

protected:
    const CReviewTableModel* PrintModel() const override;
    QList<int> PrintWidths() const override;
    int GraphFirstColumn() const override { return m_nFirstColumn; }
    QString SampleTimeText() const override;
    SExportSource ExportSource() const override;
    void InitialAxisRange(double& dXTo, double& dYTo) const override;
    QString SaveExtension() const override { return QStringLiteral("ldn"); }
    QString SaveFilter() const override;

private:
    void SizeColumns();

    SLogLoadInfo m_info;
    CReviewTableModel* m_pMainModel;
    CReviewTableModel* m_pInstrModel;
    QComboBox* m_pCurrentPlot;
    int m_nFirstColumn = 1;
};
