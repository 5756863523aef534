// Shows the graph filled like a long log file, for a look at it by eye.
//   graph_demo [--rows N] [--all] [--grid] [--marks] [--points-bar] [--format 0|1|2]
//              [--screenshot FILE [--crop X Y W H]]

#include "demoseries.h"
#include "graph/graphdata.h"
#include "graph/graphwnd.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList aArgs = app.arguments();
    int nRows = 1000000;
    QString strShot;
    int nFormat = 0;
    for (int i = 1; i < aArgs.size(); ++i) {
        if (aArgs[i] == QLatin1String("--rows") && i + 1 < aArgs.size())
            nRows = aArgs[++i].toInt();
        else if (aArgs[i] == QLatin1String("--screenshot") && i + 1 < aArgs.size())
            strShot = aArgs[++i];
        else if (aArgs[i] == QLatin1String("--format") && i + 1 < aArgs.size())
            nFormat = aArgs[++i].toInt();
    }
    const bool bAll = aArgs.contains(QLatin1String("--all"));

    CDemoTable table(nRows);
    CGraphWnd wnd(32);
    wnd.setWindowTitle(QStringLiteral("Graph Window"));
    wnd.resize(1600, 560);
    // Set up the way the viewers build their graph.
    wnd.SetLabelList(&table);
    wnd.SetAxisRange(0, 300, 0, 10, true);
    wnd.ShowPointsBar(aArgs.contains(QLatin1String("--points-bar")) ? POINTS_BAR_SHOW
                                                                    : POINTS_BAR_HIDE);
    wnd.SetAxisProps(QString(), QStringLiteral(" "), 0, AXIS_X, true);
    wnd.SetAxisProps(QString(), QString(), 2, AXIS_Y, true);
    quint32 nFlags = (wnd.GetGraphFlags() | GF_AUTO_EXTEND | GF_MOUSE_TOOLTIP) &
                     ~quint32(GF_POINT_MARKS | GF_AXIS_LINES);
    if (aArgs.contains(QLatin1String("--grid")))
        nFlags |= GF_AXIS_LINES;
    if (aArgs.contains(QLatin1String("--marks")))
        nFlags |= GF_POINT_MARKS;
    wnd.SetGraphFlags(nFlags, true);
    wnd.SetTimeFormat(nFormat);
    // Pressure in mBar dwarfs the other channels; leave it unchecked unless asked.
    FillDemoSeries(*wnd.GetData(), nRows, true, bAll ? 0x1F : 0x17);
    for (int c = 0; c < 5; ++c)
        wnd.SetChannelVisibility(c, bAll || c != 3);
    double x1, x2, y1, y2;
    if (wnd.GetDataBounds(x1, x2, y1, y2)) {
        double dMargin = y2 - y1;
        if (dMargin == 0)
            dMargin = y2;
        dMargin = qAbs(dMargin) * 0.1;
        wnd.SetDataBounds(x1, x2, y1 - dMargin, y2 + dMargin);
    }
    wnd.OnCommand(GC_FIT_BOTH);
    wnd.show();
    if (strShot.isEmpty())
        return app.exec();
    QTimer::singleShot(200, &wnd, [&] {
        const QPixmap pix = wnd.grab();
        pix.save(strShot);
        // --crop X Y W H also saves that part at twice the size, for a close look.
        const int nCrop = aArgs.indexOf(QLatin1String("--crop"));
        if (nCrop > 0 && nCrop + 4 < aArgs.size()) {
            const QRect rc(aArgs[nCrop + 1].toInt(), aArgs[nCrop + 2].toInt(),
                           aArgs[nCrop + 3].toInt(), aArgs[nCrop + 4].toInt());
            pix.copy(rc).scaled(rc.size() * 2).save(strShot + QStringLiteral(".crop.png"));
        }
        app.quit();
    });
    return app.exec();
}
