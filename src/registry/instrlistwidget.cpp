#include "registry/instrlistwidget.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>

namespace {
// Room around a header text, so that it is not cut at the column's edge.
constexpr int kHeaderPadding = 14;
} // namespace

void InitInstrListWidget(QTreeWidget* pList, int nUserCodeWidth)
{
    pList->setRootIsDecorated(false);
    pList->setAllColumnsShowFocus(true);
    pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    pList->setSelectionMode(QAbstractItemView::SingleSelection);
    pList->setUniformRowHeights(true);
    pList->setHeaderLabels(
        {QStringLiteral("Instr. Addr"), QStringLiteral("User Code"), QStringLiteral("Ser.Num.")});
    // Column widths in pixels, widened where the header would not fit in the window font.
    const int widths[] = {60, nUserCodeWidth, 80};
    const QFontMetrics metrics(pList->header()->font());
    for (int c = 0; c < 3; ++c)
        pList->setColumnWidth(
            c, std::max(widths[c],
                        metrics.horizontalAdvance(pList->headerItem()->text(c)) + kHeaderPadding));
}
