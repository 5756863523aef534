#pragma once

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QString>

class CGraphWnd;
class QAbstractItemModel;
class QPaintDevice;
class QPainter;
class QPrinter;

// Lays out a table on paper: a framed title band, the column header row, the rows page by page
// and a framed footer with the page number and the print time. Sizes are in the device's
// pixels; the fonts are given in screen pixels and scaled to the device's resolution.
class CPrintListCtrl
{
public:
    // The table and the width of each column in its view; a column of width 0 is not printed.
    void SetList(const QAbstractItemModel* pModel, const QList<int>& aViewWidths);
    void SetMargins(int nSide, int nTop);
    void Prepare(const QString& strTitle,
                 const QDateTime& printTime = QDateTime::currentDateTime());
    // Fonts, column widths and rows per page for a page of nWidth × nHeight on pDevice; returns
    // the page count.
    int BeginPrinting(const QPaintDevice* pDevice, int nWidth, int nHeight, int nScreenDpi = 96);
    // Page nPage (from 1), drawn into any painter: printer, PDF or image.
    void PrintPage(QPainter& painter, int nPage) const;
    void EndPrinting();

    int GetPageCount() const { return m_nPageCount; }
    int GetRowsPerPage() const { return m_nRowsPerPage; }
    const QList<int>& GetColumnWidths() const { return m_aWidth; }

    bool m_bPrintTitleBand = true;
    bool m_bPrintFooter = true;
    bool m_bClipColumns = true;
    bool m_bColumnSeparators = true;
    bool m_bRowLines = false;
    QString m_strFontFace = QStringLiteral("Arial");
    int m_nFontSize1 = 10;
    int m_nFontSize2 = 10;

private:
    void DrawCell(QPainter& painter, int x, int y, int nColumn, const QString& strText) const;

    const QAbstractItemModel* m_pModel = nullptr;
    QList<int> m_aViewWidth;
    int m_nSideMargin = 150;
    int m_nTopMargin = 150;
    QString m_strTitle;
    QDateTime m_printTime;

    QFont m_bandFont, m_tableFont, m_footerFont;
    int m_hb = 0, m_ht = 0, m_hf = 0;
    int m_nWidth = 0, m_nHeight = 0;
    QList<int> m_aWidth;
    QList<int> m_aAlign;
    QStringList m_aHeader;
    int m_nRows = 0;
    int m_nRowsPerPage = 1;
    int m_nPageCount = 1;
};

// What a graph page says besides the graph.
struct SGraphPageText
{
    QString strTitle;
    QString strStart;  // time text of the first row
    QString strStop;   // time text of the last row
    QString strSample; // "Sample Time: ..."
};
inline constexpr int PAGE_PORTRAIT = 1;
inline constexpr int PAGE_LANDSCAPE = 2;
// The graph page into a painter on a page of nWidth × nHeight: title, information line, the
// graph and its legend.
void PaintGraphPage(QPainter& painter, int nWidth, int nHeight, int nOrientation,
                    const SGraphPageText& text, const CGraphWnd& graph);

// The printer settings the viewers print with: the page is laid out in the units of a 600 dpi
// printer whatever the device, so a PDF and a paper page look alike.
void SetupReviewPrinter(QPrinter& printer);
// A whole job: every page of the table, or the graph page. False when a page could not be
// started (the job is then abandoned).
bool PrintTableJob(QPrinter& printer, CPrintListCtrl& list, const QString& strTitle);
bool PrintGraphJob(QPrinter& printer, const SGraphPageText& text, const CGraphWnd& graph);
