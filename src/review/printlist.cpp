/*
 * Lays out a table model on printer pages, paints the graph page, and drives a QPrinter through
 * either job. A table is printed in a fixed order: SetList and SetMargins, then Prepare for the
 * title and time, then BeginPrinting, which sizes the fonts, column widths, rows per page and page
 * count from the device. PrintPage then draws each page from 1, and EndPrinting drops the per-job
 * column lists. PrintPage only reads what BeginPrinting stored, so it must not run before it.
 * PrintTableJob and PrintGraphJob open a painter on the printer, lay out in its page size and
 * close it again.
 */
#include "review/printlist.h"

#include "graph/graphwnd.h"
#include "graph/printfont.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>

// The model is kept only as a pointer and is read again by BeginPrinting and every PrintPage, so
// it has to stay alive until printing ends.
void CPrintListCtrl::SetList(const QAbstractItemModel* pModel, const QList<int>& aViewWidths)
{
    m_pModel = pModel;
    m_aViewWidth = aViewWidths;
}

void CPrintListCtrl::SetMargins(int nSide, int nTop)
{
    m_nSideMargin = nSide;
    m_nTopMargin = nTop;
}

void CPrintListCtrl::Prepare(const QString& strTitle, const QDateTime& printTime)
{
    m_strTitle = strTitle;
    m_printTime = printTime;
}

// A font size goes from screen pixels to device pixels by the ratio of resolutions, never below 1:
// size 10 at 96 dpi on a 600 dpi device gives 10 * 600 / 96 = 62 pixels.
int CPrintListCtrl::BeginPrinting(const QPaintDevice* pDevice, int nWidth, int nHeight,
                                  int nScreenDpi)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    auto scaled = [&](int nSize) {
        return std::max(1, nSize * pDevice->logicalDpiY() / std::max(1, nScreenDpi));
    };
    m_bandFont = QFont(m_strFontFace);
    m_bandFont.setPixelSize(scaled(m_nFontSize1));
    m_tableFont = m_bandFont;
    m_footerFont = QFont(m_strFontFace);
    m_footerFont.setPixelSize(scaled(m_nFontSize2));
    // Metrics of the device, not of the screen: the printer's fonts are what the page uses.
    const QFontMetrics fmBand(m_bandFont, pDevice);
    const QFontMetrics fmTable(m_tableFont, pDevice);
    const QFontMetrics fmFooter(m_footerFont, pDevice);
    m_hb = fmBand.height();
    m_ht = fmTable.height();
    m_hf = fmFooter.height();
    const int cw = fmTable.horizontalAdvance(u'X');

    const int nColumns = m_pModel ? m_pModel->columnCount() : 0;
    m_nRows = m_pModel ? m_pModel->rowCount() : 0;
    m_aWidth.clear();
    m_aAlign.clear();
    m_aHeader.clear();
    for (int c = 0; c < nColumns; ++c) {
        const QString strHeader = m_pModel->headerData(c, Qt::Horizontal).toString();
        // Each column gets one horizontal alignment from its header. Right wins when both the
        // right and centre bits are set, and anything else prints left.
        const int nAlign = m_pModel->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        m_aHeader.append(strHeader);
        m_aAlign.append(nAlign & Qt::AlignRight     ? int(Qt::AlignRight)
                        : nAlign & Qt::AlignHCenter ? int(Qt::AlignHCenter)
                                                    : int(Qt::AlignLeft));
        // A column whose view width is 0 gets printed width 0, which PrintPage skips. Columns past
        // the end of the view widths are measured like any other.
        if (c < m_aViewWidth.size() && m_aViewWidth.at(c) == 0) {
            m_aWidth.append(0);
            continue;
        }
        // The longest text of the column, the scan ending at a cell that holds "COMMENTS".
        qsizetype nLongest = strHeader.size();
        for (int r = 0; r < m_nRows; ++r) {
            const QString strCell = m_pModel->index(r, c).data().toString();
            if (strCell.contains(QLatin1String("COMMENTS")))
                break;
            nLongest = std::max(nLongest, strCell.size());
        }
        // Allows one extra character of slack: a longest text of 19 characters with an 'X' advance
        // of 40 gives a column of 800 device pixels.
        m_aWidth.append(cw * int(nLongest + 1));
    }

    // Rows get the page height left after the title band, the footer and the header row, divided
    // by the row pitch m_ht + 6, less three rows of reserve. With m_hb = m_hf = m_ht = 70 on a
    // 6000-pixel page: band 300, usable 5916, (5916 − 70 − 300 − 10) / 76 = 72, minus 3 gives 69
    // rows. 150 rows then take (150 + 68) / 69 = 3 pages, and an empty model still gives 1 page.
    const int nBand = m_bPrintTitleBand ? 4 * m_hb + 20 : 0;
    const int nUsable = m_bPrintFooter ? m_nHeight - ((m_hf + 4) + 10) : m_nHeight;
    m_nRowsPerPage = std::max(1, (nUsable - m_ht - nBand - 10) / (m_ht + 6) - 3);
    m_nPageCount = std::max(1, (m_nRows + m_nRowsPerPage - 1) / m_nRowsPerPage);
    return m_nPageCount;
}

void CPrintListCtrl::DrawCell(QPainter& painter, int x, int y, int nColumn,
                              const QString& strText) const
{
    const int w = m_aWidth.at(nColumn);
    // The text is inset 4 pixels on each side of its column, centred vertically on one line and
    // cut to 255 characters.
    const QRect rc(x + 4, y, std::max(0, w - 8), m_ht);
    painter.drawText(rc, m_aAlign.at(nColumn) | Qt::AlignVCenter | Qt::TextSingleLine,
                     strText.left(255));
}

void CPrintListCtrl::PrintPage(QPainter& painter, int nPage) const
{
    const int W = m_nWidth;
    const int H = m_nHeight;
    const int nSide = m_nSideMargin;
    const int nTop = m_nTopMargin;
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    int y = 0;

    if (m_bPrintTitleBand) {
        // The band is four band-font lines tall, with the title at double size in its middle two
        // lines; the header row starts 20 pixels below the band.
        painter.drawRect(QRect(QPoint(nSide, nTop), QPoint(W - nSide - 1, 4 * m_hb + nTop)));
        QFont titleFont = m_bandFont;
        titleFont.setPixelSize(m_bandFont.pixelSize() * 2);
        painter.setFont(titleFont);
        painter.drawText(QRect(nSide, m_hb + nTop, W - 2 * nSide, 2 * m_hb),
                         Qt::AlignCenter | Qt::TextSingleLine, m_strTitle);
        y = 4 * m_hb + 20;
    }

    // Column header row; the columns that pass the right edge are cut on every page alike.
    painter.setFont(m_tableFont);
    // Walks the columns from the side margin, skipping width-0 columns without advancing x. It
    // stops at the first column that starts past the page width or, with m_bClipColumns, would end
    // past it. A separator is drawn 2 pixels left of every drawn column but the first,
    // nSeparatorExtra pixels taller than the cell.
    auto forEachColumn = [&](int yCell, int nSeparatorExtra, auto&& draw) {
        int x = nSide;
        bool bFirst = true;
        for (int c = 0; c < m_aWidth.size(); ++c) {
            const int w = m_aWidth.at(c);
            if (x > W || (m_bClipColumns && x + w > W))
                break;
            if (w == 0)
                continue;
            draw(x, c);
            if (m_bColumnSeparators && !bFirst)
                painter.drawLine(x - 2, yCell + nTop, x - 2, yCell + m_ht + nSeparatorExtra + nTop);
            bFirst = false;
            x += w;
        }
    };
    forEachColumn(y, 10, [&](int x, int c) { DrawCell(painter, x, y + nTop, c, m_aHeader.at(c)); });
    // Draws a 2-pixel black bar under the header row; the first row starts 10 pixels below the
    // header cell.
    painter.fillRect(
        QRect(QPoint(nSide, y + m_ht + nTop - 1), QPoint(W - nSide, y + m_ht + nTop + 1)),
        Qt::black);
    y += m_ht + 10;

    int nBottom = H;
    if (m_bPrintFooter) {
        painter.setFont(m_footerFont);
        // The footer box is one footer line plus 4 pixels tall at the page bottom, with the page
        // number on the left half and the print time on the right. Rows stop 10 pixels above the
        // box.
        const int yFooter = H - (m_hf + 4);
        painter.drawRect(QRect(QPoint(nSide, yFooter), QPoint(W - nSide - 1, H - 1)));
        painter.drawText(QRect(QPoint(nSide + 2, yFooter), QPoint(nSide + W / 2, H)),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QStringLiteral("Page : %1").arg(nPage));
        const QDate d = m_printTime.date();
        const QTime t = m_printTime.time();
        painter.drawText(QRect(QPoint(W / 2 - nSide, yFooter), QPoint(W - nSide - 3, H)),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::asprintf("%04d/%02d/%02d  %02d:%02d:%02d", d.year(), d.month(),
                                           d.day(), t.hour(), t.minute(), t.second()));
        nBottom = yFooter - 10;
    }

    painter.setFont(m_tableFont);
    // Page nPage covers rows (nPage − 1) × rows per page up to nPage × rows per page, cut at the
    // row count: with 69 rows per page, page 2 draws rows 69 to 137.
    const int nFirst = (nPage - 1) * m_nRowsPerPage;
    const int nEnd = std::min(m_nRows, nPage * m_nRowsPerPage);
    for (int r = nFirst; r < nEnd; ++r) {
        if (y + m_ht + nTop > nBottom)
            break; // the page is full; the reserved slack keeps this rare
        forEachColumn(y, 6, [&](int x, int c) {
            DrawCell(painter, x, y + nTop, c, m_pModel->index(r, c).data().toString());
        });
        if (m_bRowLines)
            painter.drawLine(0, y + m_ht + 3 + nTop, W, y + m_ht + 3 + nTop);
        y += m_ht + 6;
    }
    painter.restore();
}

void CPrintListCtrl::EndPrinting()
{
    // Only the per-job lists are cleared; the model, margins, title and page count stay, so
    // GetPageCount still answers after the job.
    m_aWidth.clear();
    m_aAlign.clear();
    m_aHeader.clear();
}

void PaintGraphPage(QPainter& painter, int nWidth, int nHeight, int nOrientation,
                    const SGraphPageText& text, const CGraphWnd& graph)
{
    const int W = nWidth;
    const int H = nHeight;
    painter.save();
    painter.setPen(Qt::black);
    // Heights are cell heights, as the legend's are: letters plus the line's leading.
    auto font = [&painter](int nHeight) {
        return PrintFont(QStringLiteral("Times New Roman"), nHeight, QFont::Bold, painter.device());
    };
    // y is the top of the text; adding the font's ascent turns it into the baseline that drawText
    // expects.
    auto textAt = [&](double x, double y, const QString& str) {
        painter.drawText(QPointF(x, y + painter.fontMetrics().ascent()), str);
    };
    // Only portrait and landscape get the title and the start, sample and stop line at three
    // quarters of the page height. Any other orientation value gets just the graph and a portrait
    // legend.
    if (nOrientation == PAGE_PORTRAIT || nOrientation == PAGE_LANDSCAPE) {
        const bool bPortrait = nOrientation == PAGE_PORTRAIT;
        painter.setFont(font(96));
        if (bPortrait)
            textAt(0.05 * H, 0, text.strTitle);
        else
            textAt(0.08 * H, 0.03 * W, text.strTitle);
        painter.setFont(font(64));
        const double y = 0.75 * H;
        textAt(0.05 * W, y, QStringLiteral("Start Date: %1").arg(text.strStart));
        textAt(0.45 * W, y, text.strSample);
        textAt((bPortrait ? 0.7 : 0.75) * W, y, QStringLiteral("Stop Date: %1").arg(text.strStop));
    }
    // The graph fills the rectangle from (W/20, W/15) to (W − W/40, 8H/11): on a 4800 × 6000 page
    // it spans x 240 to 4680 and y 320 to 4363. The legend follows from 80% of the height.
    graph.Render(painter, QRect(QPoint(W / 20, W / 15), QPoint(W - W / 40, 8 * H / 11)));
    CGraphWnd::RenderLegend(painter, int(0.8 * H), H, W,
                            nOrientation == PAGE_LANDSCAPE ? PAGE_LANDSCAPE : PAGE_PORTRAIT);
    painter.restore();
}

void SetupReviewPrinter(QPrinter& printer)
{
    // With full-page mode off, the painter's origin is the corner of the printable area, and the
    // printer's width and height are that area's.
    printer.setResolution(600);
    printer.setFullPage(false);
}

bool PrintTableJob(QPrinter& printer, CPrintListCtrl& list, const QString& strTitle)
{
    printer.setDocName(strTitle);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // At 600 dpi, margins of 150 pixels are a quarter of an inch.
    list.SetMargins(150, 150);
    list.Prepare(strTitle);
    const int nPages = list.BeginPrinting(&printer, printer.width(), printer.height());
    bool bOk = true;
    // Each page after the first needs newPage before it is drawn. A failing newPage stops the loop
    // and the job is aborted instead of finished, but EndPrinting runs either way.
    for (int p = 1; p <= nPages; ++p) {
        if (p > 1 && !printer.newPage()) {
            bOk = false;
            break;
        }
        list.PrintPage(painter, p);
    }
    list.EndPrinting();
    if (!bOk)
        printer.abort();
    painter.end();
    return bOk;
}

bool PrintGraphJob(QPrinter& printer, const SGraphPageText& text, const CGraphWnd& graph)
{
    printer.setDocName(text.strTitle);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Any orientation other than landscape counts as portrait.
    const int nOrientation = printer.pageLayout().orientation() == QPageLayout::Landscape
                                 ? PAGE_LANDSCAPE
                                 : PAGE_PORTRAIT;
    PaintGraphPage(painter, printer.width(), printer.height(), nOrientation, text, graph);
    painter.end();
    return true;
}
