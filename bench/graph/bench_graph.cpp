// Repaint cost of the graph with five series of a million points each, reduced per pixel
// column against drawing every point, and the memory the points take.

#include "demoseries.h"
#include "graph/graphdata.h"
#include "graph/graphpaint.h"
#include "graph/graphpanel.h"
#include "graph/graphviewstate.h"
#include "graph/graphwnd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <functional>

namespace {
constexpr int POINTS = 1000000;
constexpr int SERIES = 5;

long ResidentKb()
{
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> aFields = file.readAll().split(' ');
    return aFields.size() > 1 ? aFields[1].toLong() * 4 : 0;
}

double MillisPerRun(int nRuns, const std::function<void()>& fn)
{
    fn(); // warm up
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < nRuns; ++i)
        fn();
    return double(timer.nsecsElapsed()) / 1e6 / nRuns;
}

QImage NewImage(const QSize& size)
{
    QImage img(size, QImage::Format_RGB32);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    return img;
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);

    // Memory: a series filled without knowing its size, and one reserved up front.
    {
        CGraphData data(SERIES);
        const long nBefore = ResidentKb();
        QElapsedTimer timer;
        timer.start();
        FillDemoSeries(data, POINTS, false);
        const double dFillMs = timer.nsecsElapsed() / 1e6;
        const long nAfter = ResidentKb();
        const CGraphProps* pGraph = data.GetGraph(0);
        std::printf("fill 5 x %d points (AddPoint, sorted, notifications): %.0f ms\n", POINTS,
                    dFillMs);
        std::printf("growing arrays: %.1f bytes/point allocated (capacity), resident +%.1f "
                    "bytes/point\n",
                    double(pGraph->GetCapacity()) * 16 / pGraph->GetSize(),
                    double(nAfter - nBefore) * 1024 / (double(SERIES) * POINTS));
    }
    CGraphData data(SERIES);
    const long nBefore = ResidentKb();
    FillDemoSeries(data, POINTS, true);
    const long nAfter = ResidentKb();
    const CGraphProps* pGraph = data.GetGraph(0);
    std::printf("reserved arrays: %.1f bytes/point allocated, resident +%.1f bytes/point\n",
                double(pGraph->GetCapacity()) * 16 / pGraph->GetSize(),
                double(nAfter - nBefore) * 1024 / (double(SERIES) * POINTS));

    CGraphViewState view;
    view.SetFlags(GF_AUTO_EXTEND | GF_MOUSE_TOOLTIP, false);
    double x1, x2, y1, y2;
    data.GetDataBounds(x1, x2, y1, y2);
    CDemoTable table(POINTS);
    data.SetLabelList(&table);

    const QSize sizePanel(1600, 500);
    QImage imgPanel = NewImage(sizePanel);
    const SGraphMetrics m = GraphMetrics(&imgPanel);
    QImage imgH = NewImage(QSize(sizePanel.width() + m.nRulerV, m.nRulerH));
    QImage imgV = NewImage(QSize(m.nRulerV, sizePanel.height() + m.nRulerH));

    struct SCase
    {
        const char* szName;
        double dXFrom;
        double dXTo;
        quint32 nExtraFlags;
    };
    const SCase aCases[] = {
        {"fit (all 1,000,000 x 5)", x1, x2, 0},
        {"fit, marks and grid", x1, x2, GF_POINT_MARKS | GF_AXIS_LINES},
        {"zoomed to 1/100 (10,000 x 5)", 500000, 510000, 0},
        {"zoomed to 1/1000 (1,000 x 5)", 500000, 501000, 0},
        {"zoomed to 200 rows, marks", 500000, 500200, GF_POINT_MARKS},
    };
    std::printf("\npanel %dx%d, rulers %d px thick; times per repaint in ms\n", sizePanel.width(),
                sizePanel.height(), m.nRulerH);
    std::printf("%-32s %12s %12s %10s\n", "case", "reduced", "every point", "rulers");
    for (const SCase& c : aCases) {
        view.SetFlags(GF_AUTO_EXTEND | GF_MOUSE_TOOLTIP | c.nExtraFlags, false);
        view.SetRange(c.dXFrom, c.dXTo, y1, y2, false);
        const double dReduced = MillisPerRun(10, [&] {
            QPainter painter(&imgPanel);
            PaintPanel(painter, imgPanel.rect(), data, view, true);
        });
        const double dEvery = MillisPerRun(2, [&] {
            QPainter painter(&imgPanel);
            PaintPanel(painter, imgPanel.rect(), data, view, false);
        });
        const double dRulers = MillisPerRun(10, [&] {
            QPainter painterH(&imgH);
            PaintHRuler(painterH, imgH.rect(), m.nRulerV, data, view);
            QPainter painterV(&imgV);
            PaintVRuler(painterV, imgV.rect(), m.nRulerH, data, view);
        });
        std::printf("%-32s %12.2f %12.2f %10.2f\n", c.szName, dReduced, dEvery, dRulers);
    }

    // The widget path: a rubber band or tooltip only copies the cached panel.
    CGraphWnd wnd(32);
    wnd.ShowPointsBar(POINTS_BAR_HIDE);
    FillDemoSeries(*wnd.GetData(), POINTS, true);
    wnd.SetGraphFlags(GF_AUTO_EXTEND | GF_MOUSE_TOOLTIP); // as the viewers set them
    wnd.resize(sizePanel + QSize(m.nRulerV, m.nRulerH));
    wnd.OnCommand(GC_FIT_BOTH);
    wnd.show();
    QWidget* pPanel = wnd.GetPanel();
    pPanel->grab();
    const double dCached = MillisPerRun(10, [&] { pPanel->grab(); });
    const double dFull = MillisPerRun(5, [&] {
        wnd.Redraw(REDRAW_PANEL);
        pPanel->grab();
    });
    std::printf("\nwidget %dx%d panel: repaint from cache %.2f ms, full repaint %.2f ms\n",
                pPanel->width(), pPanel->height(), dCached, dFull);
    return 0;
}
