// Shows the graph filled like a long log file, for a look at it by eye.

#include "demoseries.h"
#include "graph/graphdata.h"
#include "graph/graphlegend.h"
#include "graph/graphpanel.h"
#include "graph/graphwnd.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QTimer>

#include <cstdio>

namespace {
// Printed for --help or -h; unknown arguments are ignored, and --crop is not parsed in the option
// loop but looked up later when the screenshot is taken.
const char* const USAGE =
    "graph_demo [options]\n"
    "  --rows N              rows of the made-up log (default 1000000)\n"
    "  --all                 also fill the pressure channel\n"
    "  --grid                axis lines on\n"
    "  --marks               point marks on\n"
    "  --marks-only          marks only, no joining lines\n"
    "  --points-bar          show the \"Points\" bar\n"
    "  --format 0|1|2        graph time format: date and time, date, time\n"
    "  --range X1 X2 Y1 Y2   axis range after fitting (a zoomed-in view)\n"
    "  --zoom-rect X Y W H   leave a zoom rectangle on the panel\n"
    "  --screenshot FILE     save the window and quit; --crop X Y W H also saves that part\n"
    "                        at twice the size as FILE.crop.png\n"
    "  --pdf FILE            print the graph page (graph and legend, landscape) to a PDF\n"
    "  --image FILE          render the graph into a 1200 x 600 image (as for the clipboard)\n";

// A graph page laid out as the viewers print it (landscape): the graph in the upper part,
// the legend below it.
void RenderPage(CGraphWnd& wnd, QPainter& painter, const QSize& sizePage)
{
    // Positions come from fractions of the page: a 3300 x 2550 page puts the graph from (165, 220)
    // to (3218, 1854) and the legend band from 0.8 H = 2040 down to H.
    const int W = sizePage.width();
    const int H = sizePage.height();
    wnd.Render(painter, QRect(QPoint(W / 20, W / 15), QPoint(W - W / 40, 8 * H / 11)));
    CGraphWnd::RenderLegend(painter, int(0.8 * H), H, W, LEGEND_LAYOUT_SIDE_BY_SIDE);
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList aArgs = app.arguments();
    if (aArgs.contains(QLatin1String("--help")) || aArgs.contains(QLatin1String("-h"))) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    // These defaults stay when an option is missing or lacks its values.
    int nRows = 1000000;
    QString strShot;
    QString strPdf;
    QString strImage;
    int nFormat = 0;
    bool bRange = false;
    double aRange[4] = {};
    QRect rcZoom;
    // Each option checks that its values are present before it consumes them; toInt gives 0 for
    // text that is not a number, so "--rows abc" gives zero rows.
    for (int i = 1; i < aArgs.size(); ++i) {
        if (aArgs[i] == QLatin1String("--rows") && i + 1 < aArgs.size())
            nRows = aArgs[++i].toInt();
        else if (aArgs[i] == QLatin1String("--screenshot") && i + 1 < aArgs.size())
            strShot = aArgs[++i];
        else if (aArgs[i] == QLatin1String("--pdf") && i + 1 < aArgs.size())
            strPdf = aArgs[++i];
        else if (aArgs[i] == QLatin1String("--image") && i + 1 < aArgs.size())
            strImage = aArgs[++i];
        else if (aArgs[i] == QLatin1String("--format") && i + 1 < aArgs.size())
            nFormat = aArgs[++i].toInt();
        else if (aArgs[i] == QLatin1String("--range") && i + 4 < aArgs.size()) {
            // ++i steps past each of the four values, so the loop's own ++i then moves on to the
            // next option.
            for (double& d : aRange)
                d = aArgs[++i].toDouble();
            bRange = true;
        } else if (aArgs[i] == QLatin1String("--zoom-rect") && i + 4 < aArgs.size()) {
            rcZoom = QRect(aArgs[i + 1].toInt(), aArgs[i + 2].toInt(), aArgs[i + 3].toInt(),
                           aArgs[i + 4].toInt());
            i += 4;
        }
    }
    // Flag options are searched for anywhere in the list rather than in the loop.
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
    // Starts from the window's current flags, adds the viewers' flags and clears marks and grid,
    // so only the command line turns those on.
    quint32 nFlags = (wnd.GetGraphFlags() | GF_AUTO_EXTEND | GF_MOUSE_TOOLTIP) &
                     ~quint32(GF_POINT_MARKS | GF_AXIS_LINES);
    if (aArgs.contains(QLatin1String("--grid")))
        nFlags |= GF_AXIS_LINES;
    if (aArgs.contains(QLatin1String("--marks")))
        nFlags |= GF_POINT_MARKS;
    // --marks-only also sets point marks, since it modifies how marks are drawn.
    if (aArgs.contains(QLatin1String("--marks-only")))
        nFlags |= GF_POINT_MARKS | GF_MARKS_ONLY;
    wnd.SetGraphFlags(nFlags, true);
    wnd.SetTimeFormat(nFormat);
    // Pressure in mBar dwarfs the other channels; leave it unchecked unless asked.
    FillDemoSeries(*wnd.GetData(), nRows, true, bAll ? 0x1F : 0x17);
    // Visibility follows the fill mask: channel 3 is hidden unless --all fills it.
    for (int c = 0; c < 5; ++c)
        wnd.SetChannelVisibility(c, bAll || c != 3);
    double x1, x2, y1, y2;
    // Pads the y bounds by a tenth of their span on each side; when all values are equal the span
    // is zero and y2 itself is used, so y1 = y2 = 20 gives 18 to 22, and a flat zero line stays
    // unpadded.
    if (wnd.GetDataBounds(x1, x2, y1, y2)) {
        double dMargin = y2 - y1;
        if (dMargin == 0)
            dMargin = y2;
        dMargin = qAbs(dMargin) * 0.1;
        wnd.SetDataBounds(x1, x2, y1 - dMargin, y2 + dMargin);
    }
    // Fitting after the padding uses the padded bounds; --range then replaces the fitted view.
    wnd.OnCommand(GC_FIT_BOTH);
    if (bRange)
        wnd.SetAxisRange(aRange[0], aRange[1], aRange[2], aRange[3], true);

    // The PDF and image outputs render without showing the window and return before any event
    // loop; when both are given, only the PDF is made.
    if (!strPdf.isEmpty()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(strPdf);
        printer.setPageOrientation(QPageLayout::Landscape);
        QPainter painter(&printer);
        RenderPage(wnd, painter, printer.pageRect(QPrinter::DevicePixel).size().toSize());
        // end() reports whether painting finished, so failure exits with 1.
        return painter.end() ? 0 : 1;
    }
    if (!strImage.isEmpty()) {
        QImage img(1200, 600, QImage::Format_RGB32);
        // A new QImage holds no defined pixels, so it is filled white before rendering.
        img.fill(Qt::white);
        QPainter painter(&img);
        wnd.Render(painter, img.rect());
        painter.end();
        return img.save(strImage) ? 0 : 1;
    }

    wnd.show();
    // A default QRect is null, so the zoom rectangle is applied only when --zoom-rect was given
    // with a nonzero width and height.
    if (!rcZoom.isNull())
        wnd.GetPanel()->SetZoomRect(rcZoom);
    if (strShot.isEmpty())
        return app.exec();
    // The grab runs from the event loop 200 ms after exec starts, and the callback then quits that
    // same loop.
    QTimer::singleShot(200, &wnd, [&] {
        const QPixmap pix = wnd.grab();
        pix.save(strShot);
        const int nCrop = aArgs.indexOf(QLatin1String("--crop"));
        // Index 0 is the program path, so a found --crop is above 0; four values must follow it.
        if (nCrop > 0 && nCrop + 4 < aArgs.size()) {
            const QRect rc(aArgs[nCrop + 1].toInt(), aArgs[nCrop + 2].toInt(),
                           aArgs[nCrop + 3].toInt(), aArgs[nCrop + 4].toInt());
            // copy() keeps the part of the rectangle inside the pixmap, and scaled() doubles it to
            // the rectangle's doubled size.
            pix.copy(rc).scaled(rc.size() * 2).save(strShot + QStringLiteral(".crop.png"));
        }
        app.quit();
    });
    return app.exec();
}
