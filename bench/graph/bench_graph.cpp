// What a user of a viewer waits for, at a million rows against a short log: a full redraw with
// every graph setting, zoom in, fit, one pan step, and filling the graph through its window.
// Each action is timed many times on the same widget size and reported as the median, and as
// the ratio of 5 x 1,000,000 points to 5 x 1,500.
//
// Usage: bench_graph [--only redraw|navigate|fill] — all three parts when no part is named.

#include "demoseries.h"
#include "graph/graphdata.h"
#include "graph/graphpanel.h"
#include "graph/graphwnd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int LONG_ROWS = 1000000;
constexpr int SHORT_ROWS = 1500;
constexpr int RUNS = 21;
const QSize GRAPH_SIZE(1616, 516); // a 1600 x 500 panel beside 16-pixel rulers at 96 dpi

long ResidentKb()
{
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> aFields = file.readAll().split(' ');
    return aFields.size() > 1 ? aFields[1].toLong() * 4 : 0;
}

// Median of nRuns timings of fn in milliseconds; prepare runs untimed before each.
double MedianMs(const std::function<void()>& fn, const std::function<void()>& prepare = {},
                int nRuns = RUNS)
{
    std::vector<double> aMs;
    for (int i = 0; i <= nRuns; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        fn();
        if (i > 0) // the first run warms caches up
            aMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(aMs.begin(), aMs.end());
    return aMs[aMs.size() / 2];
}

// A graph window set up and filled the way the viewers build theirs, shown at GRAPH_SIZE.
struct SGraph
{
    explicit SGraph(int nRows) : table(nRows), wnd(32)
    {
        wnd.resize(GRAPH_SIZE);
        wnd.SetLabelList(&table);
        wnd.SetAxisRange(0, 300, 0, 10, true);
        wnd.ShowPointsBar(POINTS_BAR_HIDE);
        wnd.SetAxisProps(QString(), QStringLiteral(" "), 0, AXIS_X, true);
        wnd.SetAxisProps(QString(), QString(), 2, AXIS_Y, true);
        wnd.SetGraphFlags(GF_AUTO_EXTEND | GF_MOUSE_TOOLTIP, true);
        wnd.show();
        // Pressure in mBar would flatten the other channels; the viewers' users uncheck it.
        FillDemoSeries(*wnd.GetData(), nRows, true, 0x17);
        wnd.OnCommand(GC_FIT_BOTH);
        wnd.grab();
    }
    // Everything the window shows, painted anew: panel and both rulers.
    void Redraw()
    {
        wnd.Redraw(REDRAW_PANEL | REDRAW_RULERS);
        wnd.grab();
    }
    void Fit()
    {
        wnd.OnCommand(GC_FIT_BOTH);
        wnd.grab();
    }
    // The middle tenth of the panel, full height, as a user draws it and clicks "Zoom +".
    void ZoomIn()
    {
        CGraphPanel* pPanel = wnd.GetPanel();
        pPanel->SetZoomRect(
            QRect(pPanel->width() * 9 / 20, 0, pPanel->width() / 10, pPanel->height()));
        wnd.OnCommand(GC_ZOOM_IN);
        wnd.grab();
    }
    // One mouse move of a Ctrl-drag, 8 pixels to the left, and the repaint it causes.
    void PanStep()
    {
        CGraphPanel* pPanel = wnd.GetPanel();
        const QPoint pt(pPanel->width() / 2, pPanel->height() / 2);
        Mouse(QEvent::MouseButtonPress, pt, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, pt - QPoint(8, 0), Qt::NoButton, Qt::LeftButton);
        wnd.grab();
        Mouse(QEvent::MouseButtonRelease, pt - QPoint(8, 0), Qt::LeftButton, Qt::NoButton);
    }
    void Mouse(QEvent::Type type, const QPoint& pt, Qt::MouseButton button,
               Qt::MouseButtons buttons)
    {
        CGraphPanel* pPanel = wnd.GetPanel();
        QMouseEvent event(type, pt, pPanel->mapToGlobal(pt), button, buttons, Qt::ControlModifier);
        QCoreApplication::sendEvent(pPanel, &event);
    }

    CDemoTable table;
    CGraphWnd wnd;
};

void PrintRatio(const char* szAction, double dLong, double dShort)
{
    std::printf("%-34s %10.2f %10.2f %8.2f\n", szAction, dLong, dShort, dLong / dShort);
}

// Filling 5 x nRows points as the viewers do: through the window (notifications to the panel,
// rulers and "Points" bar, automatic extension on every new row) or into the bare data object.
double FillMs(int nRows, bool bThroughWindow)
{
    QElapsedTimer timer;
    if (!bThroughWindow) {
        CGraphData data(32);
        timer.start();
        FillDemoSeries(data, nRows, true);
        return double(timer.nsecsElapsed()) / 1e6;
    }
    CDemoTable table(nRows);
    CGraphWnd wnd(32);
    wnd.resize(GRAPH_SIZE);
    wnd.SetLabelList(&table);
    wnd.SetAxisRange(0, 300, 0, 10, true);
    wnd.ShowPointsBar(POINTS_BAR_HIDE);
    wnd.SetGraphFlags(GF_AUTO_EXTEND | GF_MOUSE_TOOLTIP, true);
    wnd.show();
    wnd.grab();
    timer.start();
    FillDemoSeries(*wnd.GetData(), nRows, true);
    wnd.OnCommand(GC_FIT_BOTH);
    wnd.grab();
    return double(timer.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList aArgs = QCoreApplication::arguments();
    const QStringList aParts = {QStringLiteral("redraw"), QStringLiteral("navigate"),
                                QStringLiteral("fill")};
    QString strOnly;
    if (aArgs.size() == 3 && aArgs[1] == QLatin1String("--only") && aParts.contains(aArgs[2])) {
        strOnly = aArgs[2];
    } else if (aArgs.size() != 1) {
        std::fprintf(stderr, "usage: bench_graph [--only redraw|navigate|fill]\n");
        return 2;
    }
    auto runs = [&](const char* szPart) { return strOnly.isEmpty() || strOnly == szPart; };
    // The offscreen platform's notes about raise() would drown the table.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    // Memory of a long log: 16 bytes a point and the summary painting reads.
    const long nBefore = ResidentKb();
    auto pLong = std::make_unique<SGraph>(LONG_ROWS);
    const long nAfter = ResidentKb();
    const CGraphProps* pSeries = pLong->wnd.GetGraph(0);
    const double dPoints = double(pSeries->GetSize());
    std::printf("memory per point: points %.2f bytes, summary %.2f bytes; resident +%.1f bytes "
                "a point (4 x %d points shown)\n",
                double(pSeries->GetBytes()) / dPoints,
                double(pSeries->GetSummary().GetBytes()) / dPoints,
                double(nAfter - nBefore) * 1024 / (4.0 * LONG_ROWS), LONG_ROWS);

    SGraph shortLog(SHORT_ROWS);
    SGraph& longLog = *pLong;
    std::printf("\ngraph %dx%d (panel %dx%d); medians of %d runs in ms\n", GRAPH_SIZE.width(),
                GRAPH_SIZE.height(), longLog.wnd.GetPanel()->width(),
                longLog.wnd.GetPanel()->height(), RUNS);
    std::printf("%-34s %10s %10s %8s\n", "action", "1,000,000", "1,500", "ratio");

    struct SSetting
    {
        const char* szName;
        quint32 nFlags;
    };
    const quint32 VIEWERS = GF_AUTO_EXTEND | GF_MOUSE_TOOLTIP;
    const SSetting aSettings[] = {
        {"redraw, viewers' settings", VIEWERS},
        {"redraw, point marks", VIEWERS | GF_POINT_MARKS},
        {"redraw, grid", VIEWERS | GF_AXIS_LINES},
        {"redraw, marks and grid", VIEWERS | GF_POINT_MARKS | GF_AXIS_LINES},
        {"redraw, marks only", VIEWERS | GF_POINT_MARKS | GF_MARKS_ONLY},
        {"redraw, marks only and grid", VIEWERS | GF_POINT_MARKS | GF_MARKS_ONLY | GF_AXIS_LINES},
    };
    for (const SSetting& setting : aSettings) {
        if (!runs("redraw"))
            break;
        for (SGraph* pGraph : {&longLog, &shortLog}) {
            pGraph->wnd.SetGraphFlags(setting.nFlags, true);
            pGraph->Fit();
        }
        PrintRatio(setting.szName, MedianMs([&] { longLog.Redraw(); }),
                   MedianMs([&] { shortLog.Redraw(); }));
    }

    for (const quint32 nFlags : {VIEWERS, VIEWERS | GF_POINT_MARKS | GF_AXIS_LINES}) {
        if (!runs("navigate"))
            break;
        const bool bMarks = nFlags & GF_POINT_MARKS;
        for (SGraph* pGraph : {&longLog, &shortLog})
            pGraph->wnd.SetGraphFlags(nFlags, true);
        double aLong[3];
        double aShort[3];
        for (int i = 0; i < 2; ++i) {
            SGraph& g = i == 0 ? longLog : shortLog;
            double* a = i == 0 ? aLong : aShort;
            a[0] = MedianMs([&] { g.ZoomIn(); }, [&] { g.Fit(); });
            a[1] = MedianMs([&] { g.Fit(); }, [&] { g.ZoomIn(); });
            a[2] = MedianMs([&] { g.PanStep(); }, [&] { g.Fit(); });
        }
        const char* szSuffix = bMarks ? ", marks and grid" : ", viewers' settings";
        PrintRatio(qPrintable(QStringLiteral("zoom in to 1/10%1").arg(szSuffix)), aLong[0],
                   aShort[0]);
        PrintRatio(qPrintable(QStringLiteral("fit%1").arg(szSuffix)), aLong[1], aShort[1]);
        PrintRatio(qPrintable(QStringLiteral("pan step, fitted%1").arg(szSuffix)), aLong[2],
                   aShort[2]);
        std::printf("   panning the whole %d-row log%s: %.0f frames a second\n", LONG_ROWS,
                    szSuffix, 1000.0 / aLong[2]);
    }

    if (!runs("fill"))
        return 0;
    std::printf("\nfill 5 x %d points, as a viewer fills its graph (ms)\n", LONG_ROWS);
    const double dWindow = FillMs(LONG_ROWS, true);
    const double dBare = FillMs(LONG_ROWS, false);
    std::printf("through the graph window, fit and first paint: %.0f ms (%.0f ns a point)\n",
                dWindow, dWindow * 1e6 / (5.0 * LONG_ROWS));
    std::printf("into the bare data object:                     %.0f ms (%.0f ns a point)\n", dBare,
                dBare * 1e6 / (5.0 * LONG_ROWS));
    std::printf("window / bare: %.2f\n", dWindow / dBare);
    return 0;
}
