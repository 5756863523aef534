#pragma once

#include "review/reviewdlg.h"

// The instrument file viewer: one recording (.idn) in a table of six columns and a graph of
// its five channels.
class CViewFileDlg : public CReviewDlg
{
    Q_OBJECT
public:
    CViewFileDlg(IUserInterface& ui, const QString& strPath, const QString& strProgramFolder,
                 CGraphTimeFormat* pTimeFormat, QWidget* pParent = nullptr);

    void Load() override;
    const SRecordHeader& GetHeader() const { return m_header; }
    CReviewTableModel* GetModel() const { return m_pModel; }

protected:
    const CReviewTableModel* PrintModel() const override;
    QList<int> PrintWidths() const override;
    int GraphFirstColumn() const override { return 1; }
    QString SampleTimeText() const override;
    SExportSource ExportSource() const override;
    void InitialAxisRange(double& dXTo, double& dYTo) const override;
    QString SaveExtension() const override { return QStringLiteral("idn"); }
    QString SaveFilter() const override;

private:
    SRecordHeader m_header;
    CReviewTableModel* m_pModel;
};
