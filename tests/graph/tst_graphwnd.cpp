/*
 * Tests drawing and the graph window. Most cases paint a panel or ruler into a QImage at a known
 * resolution and compare pixels: reduced drawing against drawing every point, grid and mark flags,
 * what the window shows after a new point against a full repaint, and labels and captions that
 * must not overlap. Others drive CGraphWnd by commands, mouse events and a shared CGraphTimeFormat
 * and read back its range, zoom level, signals and tooltip. The legend is checked on an image and
 * as words in a PDF read by the pdftotext tool. CountColor does the pixel counting, and the model
 * classes stand in for the table a graph takes its time labels from.
 */
#include "graph/graphlegend.h"
#include "graph/graphpaint.h"
#include "graph/graphpanel.h"
#include "graph/graphpropsheet.h"
#include "graph/graphtimeformat.h"
#include "graph/graphviewstate.h"
#include "graph/graphwnd.h"
#include "graph/pointviewbar.h"
#include "graph/ruler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Gray marks any pixel the painter leaves untouched; the resolution is fixed because marks and
// rulers are sized in inches.
QImage NewImage(const QSize& size)
{
    QImage img(size, QImage::Format_RGB32);
    img.setDotsPerMeterX(3780); // 96 dpi
    img.setDotsPerMeterY(3780);
    img.fill(Qt::gray);
    return img;
}

// bReduce selects the reduced drawing; the tests paint the same state both ways and compare.
QImage PaintedPanel(const CGraphData& data, const CGraphViewState& view, const QSize& size,
                    bool bReduce)
{
    QImage img = NewImage(size);
    QPainter painter(&img);
    PaintPanel(painter, img.rect(), data, view, bReduce);
    return img;
}

// Sent straight to the widget with no button held, so the panel sees a plain hover move at once.
void MoveMouse(QWidget* pWidget, const QPoint& pt)
{
    QMouseEvent event(QEvent::MouseMove, pt, pWidget->mapToGlobal(pt), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(pWidget, &event);
}

// A long log's time column: one row a minute, made up on demand.
class CMinuteTable : public QAbstractTableModel
{
public:
    // Any number of rows, nothing stored: row r is r minutes after a fixed start, seconds always
    // 00.
    explicit CMinuteTable(int nRows) : m_nRows(nRows) {}
    int rowCount(const QModelIndex& = QModelIndex()) const override { return m_nRows; }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 6; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only display text of column 0 is answered; the channel columns stay empty.
        if (role != Qt::DisplayRole || index.column() != 0)
            return QVariant();
        return QDateTime(QDate(2026, 1, 1), QTime(0, 0))
            .addSecs(qint64(index.row()) * 60)
            .toString(QStringLiteral("yyyy/MM/dd HH:mm:00"));
    }

private:
    int m_nRows;
};

// Masks off the alpha byte so an RGB32 pixel matches by colour alone; it visits every pixel, width
// times height.
int CountColor(const QImage& img, QRgb rgb)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
    return n;
}
} // namespace

class TestGraphWnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reducedDrawingMatchesEveryPoint_data();
    void reducedDrawingMatchesEveryPoint();
    void summaryDrawingMatchesEveryPoint_data();
    void summaryDrawingMatchesEveryPoint();
    void gridOnlyWithAxisLines();
    void marksOnlyLeavesOutTheLines();
    void newLastPointDrawsOneMoreSegment();
    void zoomPlusWithoutRectangleDoesNothing();
    void zoomRectangleZoomsInAndOutFits();
    void ctrlDragPans();
    void tooltipEveryFourthMove();
    void twoGraphsFollowOneTimeFormat();
    void legendAlwaysListsFiveChannels_data();
    void legendAlwaysListsFiveChannels();
    void legendNamesDoNotOverlapOnAPdfPage_data();
    void legendNamesDoNotOverlapOnAPdfPage();
    void renderFitsAnyDevice();
    void highDpiPanelDrawnAtDeviceResolution();
    void xTimeLabelStopsShortOfTheCaption();
    void zoomedTimeAxisKeepsItsLabels_data();
    void zoomedTimeAxisKeepsItsLabels();
    void yCaptionStandsApartFromTheNumbers();
    void pointsBarListsSeries();
    void propertiesSheetAppliesAllPagesOnOk();
};

void TestGraphWnd::reducedDrawingMatchesEveryPoint_data()
{
    QTest::addColumn<quint32>("nFlags");
    QTest::addColumn<bool>("bZoomed");
    QTest::addColumn<bool>("bSorted");
    QTest::addColumn<bool>("bDeepY");
    QTest::newRow("lines, fitted") << quint32(0) << false << true << false;
    QTest::newRow("lines and marks, fitted") << quint32(GF_POINT_MARKS) << false << true << false;
    QTest::newRow("marks only") << quint32(GF_POINT_MARKS | GF_MARKS_ONLY) << false << true
                                << false;
    QTest::newRow("lines and marks, zoomed in") << quint32(GF_POINT_MARKS) << true << true << false;
    QTest::newRow("lines, zoomed, grid") << quint32(GF_AXIS_LINES) << true << true << false;
    QTest::newRow("unsorted series") << quint32(GF_POINT_MARKS) << false << false << false;
    // Columns whose pixels spread over tens of thousands of rows, far beyond the panel.
    QTest::newRow("marks, y zoomed far in") << quint32(GF_POINT_MARKS) << false << true << true;
    QTest::newRow("lines, y zoomed far in") << quint32(0) << false << true << true;
}

void TestGraphWnd::reducedDrawingMatchesEveryPoint()
{
    QFETCH(quint32, nFlags);
    QFETCH(bool, bZoomed);
    QFETCH(bool, bSorted);
    QFETCH(bool, bDeepY);
    CGraphData data(4);
    CGraphViewState view;
    QRandomGenerator rng(1234);
    // Three series with x shifted 0.3 per series, so their points fall at different x.
    for (int s = 0; s < 3; ++s) {
        const int nSlot =
            data.AddGraph(MakeGraphRgb(80 * s, 255 - 80 * s, 40), "s", false, bSorted, false);
        double y = 50;
        for (int i = 0; i < 6000; ++i) {
            // A random walk of up to 3 a step, pushed up 30 every 500th point and down 30 every
            // 700th, giving sharp jumps inside pixel columns; at i = 0 the two cancel.
            y += rng.bounded(6.0) - 3.0 + (i % 500 == 0 ? 30 : 0) - (i % 700 == 0 ? 30 : 0);
            // Unsorted: odd i keep x = i, even i take 6000 - i, so x jumps back and forth across
            // the whole range.
            const double x = bSorted ? i : (i % 2 ? i : 6000 - i);
            data.AddPoint(nSlot, x + s * 0.3, y, false);
        }
    }
    double x1, x2, y1, y2;
    QVERIFY(data.GetDataBounds(x1, x2, y1, y2));
    // Zoomed: x 1000.5..1600.25, off whole points, and y cut 10 in from each end so the lines
    // leave the panel.
    if (bZoomed)
        view.SetRange(1000.5, 1600.25, y1 + 10, y2 - 10, false);
    else
        view.SetRange(x1, x2, y1, y2, false);
    if (bDeepY)
        view.SetRange(x1, x2, (y1 + y2) / 2, (y1 + y2) / 2 + 0.2, false);
    view.SetFlags(nFlags, false);
    const QSize size(240, 120);
    const QImage imgReduced = PaintedPanel(data, view, size, true);
    const QImage imgEvery = PaintedPanel(data, view, size, false);
    // The background is white; fewer white pixels than the panel holds proves something was drawn,
    // so the comparison is not between two blank images.
    QVERIFY(CountColor(imgReduced, qRgb(255, 255, 255)) < size.width() * size.height());
    // The reduced drawing must agree with drawing every point, pixel for pixel.
    QCOMPARE(imgReduced, imgEvery);
}

// A long log as the summaries see it: a wandering value with a day cycle, status texts read
// as -999, damaged cells (single NaN and a run of them); the second series jumps between two
// levels, so that its columns hold rows no mark covers.
const CGraphData& LongLog()
{
    // Built once, on the first call, and kept for the whole run, so the 180000 points are made
    // only once for all data rows.
    static CGraphData* s_pData = [] {
        auto* pData = new CGraphData(4);
        QRandomGenerator rng(99);
        for (int s = 0; s < 2; ++s) {
            const int nSlot =
                pData->AddGraph(MakeGraphRgb(200 * s, 40, 255 - 200 * s), "s", false, true, false);
            double y = 20;
            for (int i = 0; i < 90000; ++i) {
                y += rng.bounded(0.2) - 0.1;
                // Series 0 wanders with a sine of 1440 rows' period on top; series 1 switches
                // between 20 and 20.8 every three rows, plus noise under 0.1.
                double v = s == 0 ? y + 5 * std::sin(i * 2 * M_PI / 1440)
                                  : 20 + ((i / 3) % 2 ? 0.8 : 0) + rng.bounded(0.1);
                // Every 4999th row from row 17 is -999; NaN every 7001st row from row 5 and in
                // rows 30000..30299.
                if (i % 4999 == 17)
                    v = -999;
                if (i % 7001 == 5 || (i >= 30000 && i < 30300))
                    v = qQNaN();
                pData->AddPoint(nSlot, i, v, false);
            }
        }
        return pData;
    }();
    return *s_pData;
}

void TestGraphWnd::summaryDrawingMatchesEveryPoint_data()
{
    QTest::addColumn<quint32>("nFlags");
    QTest::addColumn<double>("dXFrom");
    QTest::addColumn<double>("dXTo");
    QTest::addColumn<bool>("bCutY"); // y range through the middle of the values, spikes off it
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("nDpi");
    const quint32 MARKS = GF_POINT_MARKS;
    const quint32 ONLY = GF_POINT_MARKS | GF_MARKS_ONLY;
    const quint32 GRID = GF_AXIS_LINES;
    QTest::newRow("fitted, lines") << 0u << 0.0 << 89999.0 << false << QSize(240, 120) << 96;
    QTest::newRow("fitted, marks") << MARKS << 0.0 << 89999.0 << false << QSize(240, 120) << 96;
    QTest::newRow("fitted, marks only") << ONLY << 0.0 << 89999.0 << false << QSize(240, 120) << 96;
    // Columns taken from right to left, their marks' rows merged in that order.
    QTest::newRow("fitted, x reversed, marks only")
        << ONLY << 89999.0 << 0.0 << false << QSize(240, 120) << 96;
    QTest::newRow("1/10, x reversed, marks, y cut")
        << MARKS << 50900.0 << 41900.0 << true << QSize(241, 121) << 96;
    QTest::newRow("fitted, marks, y cut")
        << MARKS << 0.0 << 89999.0 << true << QSize(240, 120) << 96;
    QTest::newRow("fitted, narrow odd panel, marks")
        << MARKS << 0.0 << 89999.0 << false << QSize(61, 97) << 96;
    QTest::newRow("1/100, marks and grid")
        << (MARKS | GRID) << 40000.0 << 40900.0 << false << QSize(241, 121) << 96;
    QTest::newRow("1/100, marks, y cut")
        << MARKS << 20000.0 << 20900.0 << true << QSize(240, 120) << 96;
    QTest::newRow("1/3000, marks") << MARKS << 40000.0 << 40030.0 << false << QSize(240, 120) << 96;
    // Points a few pixel columns apart: lines the marks fill are left out only within the
    // marks' reach.
    QTest::newRow("1/1000, marks, y cut")
        << MARKS << 40000.0 << 40090.0 << true << QSize(240, 120) << 96;
    // Nine rows across 500 pixels at 600 dpi: large marks with short lines between them.
    QTest::newRow("600 dpi, 1/10000, marks, y cut")
        << MARKS << 60000.0 << 60009.0 << true << QSize(500, 400) << 600;
    QTest::newRow("1/3000, lines, y cut")
        << 0u << 29990.0 << 30320.0 << true << QSize(240, 120) << 96;
    QTest::newRow("off-grid, lines, y cut")
        << 0u << 12345.67 << 23456.78 << true << QSize(239, 131) << 96;
    QTest::newRow("off-grid, marks only, y cut")
        << ONLY << 12345.67 << 23456.78 << true << QSize(239, 131) << 96;
    QTest::newRow("600 dpi, fitted, marks")
        << MARKS << 0.0 << 89999.0 << false << QSize(500, 400) << 600;
    QTest::newRow("600 dpi, 1/100, marks only, y cut")
        << ONLY << 60000.0 << 60900.0 << true << QSize(500, 400) << 600;
}

void TestGraphWnd::summaryDrawingMatchesEveryPoint()
{
    QFETCH(quint32, nFlags);
    QFETCH(double, dXFrom);
    QFETCH(double, dXTo);
    QFETCH(bool, bCutY);
    QFETCH(QSize, size);
    QFETCH(int, nDpi);
    const CGraphData& data = LongLog();
    double x1, x2, y1, y2;
    QVERIFY(data.GetDataBounds(x1, x2, y1, y2));
    // NaN is left out of the bounds; the spikes are not.
    QCOMPARE(y1, -999.0);
    QVERIFY(y2 < 200);
    CGraphViewState view;
    if (bCutY) {
        // A band around the values where the view starts: the spikes and the far wanderings
        // lie off it.
        const CGraphProps* pGraph = data.GetGraph(0);
        // In LongLog x equals the row index, so the view's first x is also an index into the
        // series.
        int i = int(dXFrom);
        // Skips NaN and the -999 spikes so the band is centred on a real value.
        while (std::isnan(pGraph->GetPoint(i).y) || pGraph->GetPoint(i).y < -900)
            ++i;
        // The band reaches 6 below and 6 above that value.
        y1 = pGraph->GetPoint(i).y - 6;
        y2 = pGraph->GetPoint(i).y + 6;
    }
    view.SetRange(dXFrom, dXTo, y1, y2, false);
    view.SetFlags(nFlags, false);
    auto paint = [&](bool bReduce) {
        QImage img(size, QImage::Format_RGB32);
        // Dots per metre from dpi: 96 gives 3780 and 600 gives 23622.
        img.setDotsPerMeterX(qRound(nDpi / 0.0254));
        img.setDotsPerMeterY(qRound(nDpi / 0.0254));
        img.fill(Qt::gray);
        QPainter painter(&img);
        PaintPanel(painter, img.rect(), data, view, bReduce);
        return img;
    };
    const QImage imgReduced = paint(true);
    // At least 100 pixels are not white, so the reduced picture shows data.
    QVERIFY(CountColor(imgReduced, qRgb(255, 255, 255)) < size.width() * size.height() - 100);
    QCOMPARE(imgReduced, paint(false));
}

void TestGraphWnd::gridOnlyWithAxisLines()
{
    // No series at all: only the grid can put black on the panel.
    CGraphData data(1);
    CGraphViewState view;
    view.SetRange(0, 100, 0, 50, false);
    view.SetFlags(GF_AXIS_LINES, false);
    const QImage imgGrid = PaintedPanel(data, view, QSize(300, 200), true);
    QVERIFY(CountColor(imgGrid, qRgb(0, 0, 0)) > 100);
    view.SetFlags(0, false);
    const QImage imgPlain = PaintedPanel(data, view, QSize(300, 200), true);
    // Without axis lines every one of the 300 × 200 pixels stays white.
    QCOMPARE(CountColor(imgPlain, qRgb(255, 255, 255)), 300 * 200);
}

void TestGraphWnd::marksOnlyLeavesOutTheLines()
{
    CGraphData data(1);
    CGraphViewState view;
    data.AddGraph(MakeGraphRgb(255, 0, 0), "s", false, true, false);
    data.AddPoint(0, 0, 0, false);
    data.AddPoint(0, 10, 10, false);
    // -1..11 over 121 pixels is 10 pixels a unit, so the point (5, 5) on the line falls on pixel
    // (60, 60).
    view.SetRange(-1, 11, -1, 11, false);
    const QSize size(121, 121);
    // Pixel of the line's middle, far from both marks.
    const int xMid = 60;
    const int yMid = 60;
    view.SetFlags(GF_POINT_MARKS, false);
    QImage img = PaintedPanel(data, view, size, true);
    // With marks and lines the middle of the segment is red.
    QCOMPARE(img.pixel(xMid, yMid) & 0xFFFFFF, QRgb(0xFF0000));
    view.SetFlags(GF_POINT_MARKS | GF_MARKS_ONLY, false);
    img = PaintedPanel(data, view, size, true);
    // Marks only: the middle shows the white background.
    QCOMPARE(img.pixel(xMid, yMid) & 0xFFFFFF, QRgb(0xFFFFFF));
    // A mark is 2h + 1 pixels square, h being 1/35 inch: 5 pixels at 96 dpi.
    QCOMPARE(CountColor(img, qRgb(255, 0, 0)), 2 * 5 * 5);
    view.SetFlags(0, false);
    img = PaintedPanel(data, view, size, true);
    // Lines alone draw it again.
    QCOMPARE(img.pixel(xMid, yMid) & 0xFFFFFF, QRgb(0xFF0000));
}

void TestGraphWnd::newLastPointDrawsOneMoreSegment()
{
    CGraphWnd wnd(32);
    wnd.resize(400, 300);
    wnd.SetGraphFlags(GF_POINT_MARKS, true);
    wnd.SetAxisRange(0, 20, 0, 20, true);
    const int nSlot = wnd.AddGraph(Qt::blue, "s", true);
    wnd.AddPoint(nSlot, 1, 1, true);
    wnd.AddPoint(nSlot, 5, 9, true);
    wnd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wnd));
    // The first grab paints the panel once, so the third point arrives at a panel that has already
    // drawn two.
    wnd.GetPanel()->grab();
    wnd.AddPoint(nSlot, 12, 4, true);
    const QImage imgGrabbed =
        wnd.GetPanel()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage imgFull = NewImage(wnd.GetPanel()->size());
    QPainter painter(&imgFull);
    PaintPanel(painter, imgFull.rect(), *wnd.GetData(), *wnd.GetViewState());
    painter.end();
    // However the panel brings in the third point, the result must equal a full repaint of the
    // same data and view.
    QCOMPARE(imgGrabbed, imgFull);
}

void TestGraphWnd::zoomPlusWithoutRectangleDoesNothing()
{
    CGraphWnd wnd(32);
    wnd.resize(400, 300);
    wnd.ShowPointsBar(POINTS_BAR_HIDE);
    wnd.show();
    const int nSlot = wnd.AddGraph(Qt::red, "s");
    for (int i = 0; i < 100; ++i)
        wnd.AddPoint(nSlot, i, i % 10);
    // Fitting gives x 0..99 and y 0..9, the range checked at the end.
    QVERIFY(wnd.OnCommand(GC_FIT_BOTH));
    QSignalSpy spy(wnd.GetViewState(), &CGraphViewState::Changed);
    // Both zoom-in commands report being handled, yet with no zoom rectangle they send no Changed
    // and keep zoom level 0.
    QVERIFY(wnd.OnCommand(GC_ZOOM_IN));
    QVERIFY(wnd.OnCommand(GC_ZOOM_IN2));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(wnd.GetViewState()->GetZoomLevel(), 0);
    double x1, x2, y1, y2;
    wnd.GetAxisRange(x1, x2, y1, y2);
    QCOMPARE(x1, 0.0);
    QCOMPARE(x2, 99.0);
    QCOMPARE(y2, 9.0);
}

void TestGraphWnd::zoomRectangleZoomsInAndOutFits()
{
    CGraphWnd wnd(32);
    wnd.resize(400, 300);
    wnd.ShowPointsBar(POINTS_BAR_HIDE);
    wnd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wnd));
    const int nSlot = wnd.AddGraph(Qt::red, "s");
    for (int i = 0; i < 100; ++i)
        wnd.AddPoint(nSlot, i, i % 10);
    wnd.OnCommand(GC_FIT_BOTH);
    CGraphPanel* pPanel = wnd.GetPanel();
    const int w = pPanel->width();
    const int h = pPanel->height();
    // A rubber band drawn from the middle to the right end becomes the zoom rectangle.
    QTest::mousePress(pPanel, Qt::LeftButton, Qt::NoModifier, QPoint((w - 1) / 2, 0));
    QTest::mouseMove(pPanel, QPoint(w - 1, h - 1));
    QTest::mouseRelease(pPanel, Qt::LeftButton, Qt::NoModifier, QPoint(w - 1, h - 1));
    QVERIFY(pPanel->HasZoomRect());
    QSignalSpy spyRow(&wnd, &CGraphWnd::ZoomedToRow);
    QSignalSpy spyLevel(&wnd, &CGraphWnd::ZoomLevelChanged);
    wnd.OnCommand(GC_ZOOM_IN);
    QVERIFY(!pPanel->HasZoomRect());
    QCOMPARE(wnd.GetViewState()->GetZoomLevel(), 1);
    double x1, x2, y1, y2;
    wnd.GetAxisRange(x1, x2, y1, y2);
    // The left edge is that pixel mapped over 0..99 across w - 1 pixels: for w = 401, pixel 200
    // gives 200 × 99 / 400 = 49.5. The rectangle spans the full height, so y stays 0..9.
    QCOMPARE(x1, ((w - 1) / 2) * 99.0 / (w - 1));
    QCOMPARE(x2, 99.0);
    QCOMPARE(y1, 0.0);
    QCOMPARE(y2, 9.0);
    QCOMPARE(spyRow.count(), 1);
    // ZoomedToRow carries the new left edge cut to a whole row, and ZoomLevelChanged fires once.
    QCOMPARE(spyRow.at(0).at(0).toInt(), int(x1));
    QCOMPARE(spyLevel.count(), 1);
    // Zooming out returns to level 0 and the fitted range.
    wnd.OnCommand(GC_ZOOM_OUT);
    QCOMPARE(wnd.GetViewState()->GetZoomLevel(), 0);
    wnd.GetAxisRange(x1, x2, y1, y2);
    QCOMPARE(x1, 0.0);
    // Fitting nothing visible leaves the range alone.
    wnd.GetGraph(nSlot)->SetVisible(false);
    wnd.SetAxisRange(1, 2, 3, 4);
    wnd.OnCommand(GC_FIT_BOTH);
    wnd.GetAxisRange(x1, x2, y1, y2);
    QCOMPARE(x1, 1.0);
    QCOMPARE(y2, 4.0);
}

void TestGraphWnd::ctrlDragPans()
{
    CGraphWnd wnd(32);
    wnd.resize(400, 300);
    wnd.ShowPointsBar(POINTS_BAR_HIDE);
    wnd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wnd));
    CGraphPanel* pPanel = wnd.GetPanel();
    const int w = pPanel->width();
    // x 0..w - 1 over w pixels: one pixel is one unit.
    wnd.SetAxisRange(0, w - 1, 0, 10);
    QTest::mousePress(pPanel, Qt::LeftButton, Qt::ControlModifier, QPoint(100, 50));
    QTest::mouseMove(pPanel, QPoint(90, 50));
    // With Ctrl held the drag goes 20 pixels left from press to release, so the range moves 20
    // units up; y does not move, and neither a zoom rectangle nor a zoom level results.
    QTest::mouseRelease(pPanel, Qt::LeftButton, Qt::ControlModifier, QPoint(80, 50));
    double x1, x2, y1, y2;
    wnd.GetAxisRange(x1, x2, y1, y2);
    QCOMPARE(x1, 20.0);
    QCOMPARE(x2, w - 1 + 20.0);
    QCOMPARE(y1, 0.0);
    QVERIFY(!pPanel->HasZoomRect());
    QCOMPARE(wnd.GetViewState()->GetZoomLevel(), 0);
}

void TestGraphWnd::tooltipEveryFourthMove()
{
    QStandardItemModel table(50, 6);
    for (int r = 0; r < 50; ++r) {
        table.setItem(r, 0, new QStandardItem(QStringLiteral("2026/01/02 03:04:%1").arg(r)));
        for (int c = 1; c < 6; ++c)
            table.setItem(r, c, new QStandardItem(QStringLiteral("%1.%2").arg(c).arg(r)));
    }
    CGraphWnd wnd(32);
    wnd.resize(400, 300);
    wnd.ShowPointsBar(POINTS_BAR_HIDE);
    wnd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wnd));
    wnd.SetLabelList(&table);
    // Channel 2 is DP, left out of the tooltip below.
    wnd.SetChannelVisibility(2, false);
    // Format 2 shows only the time.
    wnd.SetTimeFormat(2);
    CGraphPanel* pPanel = wnd.GetPanel();
    // One pixel a row, so the pointer's x is the row.
    wnd.SetAxisRange(0, pPanel->width() - 1, 0, 10);
    wnd.SetGraphFlags(GF_MOUSE_TOOLTIP);
    // Three moves give no tooltip yet; the fourth, at x 30, builds one for row 30, whose cells
    // read "column.row".
    for (int i = 0; i < 3; ++i)
        MoveMouse(pPanel, QPoint(20 + i, 10));
    QVERIFY(pPanel->GetTooltipText().isEmpty());
    MoveMouse(pPanel, QPoint(30, 10));
    QCOMPARE(pPanel->GetTooltipText(),
             QStringLiteral("Time: 03:04:30\n\nT: 1.30\nH: 2.30\nP: 4.30\nS: 5.30\n"));
}

void TestGraphWnd::twoGraphsFollowOneTimeFormat()
{
    QStandardItemModel table(100, 6);
    for (int r = 0; r < 100; ++r)
        table.setItem(r, 0, new QStandardItem(QStringLiteral("2026/01/02 03:%1:00").arg(r % 60)));
    // One format object followed by both windows.
    CGraphTimeFormat format;
    CGraphWnd wndA(32);
    CGraphWnd wndB(32);
    for (CGraphWnd* pWnd : {&wndA, &wndB}) {
        pWnd->resize(500, 200);
        pWnd->ShowPointsBar(POINTS_BAR_HIDE);
        pWnd->SetLabelList(&table);
        pWnd->SetAxisRange(0, 99, 0, 10);
        pWnd->FollowTimeFormat(&format);
        pWnd->show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(&wndB));
    QSignalSpy spyA(wndA.GetViewState(), &CGraphViewState::TimeFormatChanged);
    QSignalSpy spyB(wndB.GetViewState(), &CGraphViewState::TimeFormatChanged);
    // The choice is made once, at the owner; both graphs take it and repaint their time ruler.
    format.Set(TIME_FORMAT_TIME);
    QCOMPARE(spyA.count(), 1);
    QCOMPARE(spyB.count(), 1);
    for (CGraphWnd* pWnd : {&wndA, &wndB}) {
        QCOMPARE(pWnd->GetTimeFormat(), int(TIME_FORMAT_TIME));
        FHRuler* pRuler = pWnd->GetHRuler();
        // The ruler as shown must match painting the same range and format into a fresh image; the
        // pixel ratio is copied so a scaled screen compares in device pixels.
        const QImage imgShown = pRuler->grab().toImage().convertToFormat(QImage::Format_RGB32);
        CGraphViewState view;
        view.SetRange(0, 99, 0, 10, false);
        view.SetTimeFormat(TIME_FORMAT_TIME);
        QImage imgExpected = NewImage(pRuler->size());
        imgExpected.setDevicePixelRatio(imgShown.devicePixelRatio());
        QPainter painter(&imgExpected);
        PaintHRuler(painter, imgExpected.rect(), pRuler->GetInset(), *pWnd->GetData(), view);
        painter.end();
        QCOMPARE(imgShown, imgExpected);
    }
    // A choice stored back through one graph (its time-format dialog) reaches the other.
    wndA.SetTimeFormat(TIME_FORMAT_DATE);
    QCOMPARE(format.Get(), int(TIME_FORMAT_DATE));
    QCOMPARE(wndB.GetTimeFormat(), int(TIME_FORMAT_DATE));
    QCOMPARE(spyB.count(), 2);
    // Setting the same format again, or a value that is no format, changes nothing.
    format.Set(TIME_FORMAT_DATE);
    format.Set(7);
    QCOMPARE(spyB.count(), 2);
    // A graph let go keeps the format it showed and no longer follows.
    wndB.FollowTimeFormat(nullptr);
    format.Set(TIME_FORMAT_DATE_TIME);
    QCOMPARE(wndA.GetTimeFormat(), int(TIME_FORMAT_DATE_TIME));
    QCOMPARE(wndB.GetTimeFormat(), int(TIME_FORMAT_DATE));
}

void TestGraphWnd::legendAlwaysListsFiveChannels_data()
{
    QTest::addColumn<int>("nLayout");
    QTest::newRow("stacked") << 1;
    QTest::newRow("side by side") << 2;
}

void TestGraphWnd::legendAlwaysListsFiveChannels()
{
    QFETCH(int, nLayout);
    // Page height 3000; LegendLeft derives the legend's left edge from it.
    const int nPageHeight = 3000;
    QImage img(2400, 1200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    const int y = 100;
    // RenderLegend takes the top y, the page height, the page width and the layout: 1 stacks the
    // boxes, 2 sets them side by side.
    CGraphWnd::RenderLegend(painter, y, nPageHeight, 2400, nLayout);
    painter.end();
    const int x0 = LegendLeft(nPageHeight);
    QCOMPARE(x0, 210);
    // The probes step 80 pixels down for stacked boxes and 400 across for side by side.
    for (int i = 0; i < LEGEND_CHANNELS; ++i) {
        // A pixel inside each colour box that no later box covers.
        const QPoint pt = nLayout == 1 ? QPoint(x0 + 1200, y + 200 + 80 * i)
                                       : QPoint(x0 + 400 * i + 100, y + 340);
        QCOMPARE(QColor(img.pixel(pt)), LegendChannelColor(i));
    }
    QCOMPARE(LegendChannelName(3), QStringLiteral("Pressure"));
    // Some text was written left of the boxes: heading and names.
    QVERIFY(CountColor(img.copy(x0, y, 1000, 700), qRgb(0, 0, 0)) > 500);
}

void TestGraphWnd::legendNamesDoNotOverlapOnAPdfPage_data()
{
    QTest::addColumn<int>("nLayout");
    QTest::newRow("portrait, stacked") << int(LEGEND_LAYOUT_STACKED);
    QTest::newRow("landscape, side by side") << int(LEGEND_LAYOUT_SIDE_BY_SIDE);
}

void TestGraphWnd::legendNamesDoNotOverlapOnAPdfPage()
{
    QFETCH(int, nLayout);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strPdf = dir.filePath(QStringLiteral("legend.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(strPdf);
    printer.setPageOrientation(nLayout == LEGEND_LAYOUT_STACKED ? QPageLayout::Portrait
                                                                : QPageLayout::Landscape);
    QPainter painter(&printer);
    const QSize sizePage = printer.pageRect(QPrinter::DevicePixel).size().toSize();
    // The legend starts at 80% of the page height, sized by the page in device pixels.
    CGraphWnd::RenderLegend(painter, int(0.8 * sizePage.height()), sizePage.height(),
                            sizePage.width(), nLayout);
    QVERIFY(painter.end());

    // The words as a reader of the page finds them, with their boxes in points.
    QProcess pdftotext;
    // -bbox writes every word with its box in points, as HTML, to standard output ("-").
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-bbox"), strPdf, QStringLiteral("-")});
    // Thirty seconds to finish; a failed or absent tool stops the test with this message.
    QVERIFY2(pdftotext.waitForFinished(30000) && pdftotext.exitCode() == 0,
             "pdftotext (poppler-utils, installed by scripts/install-deps.sh) is needed");
    const QString strHtml = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // One capture per box coordinate and one for the word's text.
    static const QRegularExpression reWord(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<QPair<QString, QRectF>> aWords;
    for (const auto& match : reWord.globalMatch(strHtml)) {
        const QPointF pt1(match.captured(1).toDouble(), match.captured(2).toDouble());
        const QPointF pt2(match.captured(3).toDouble(), match.captured(4).toDouble());
        aWords.append({match.captured(5), QRectF(pt1, pt2)});
    }
    // Each name, of one or two words, as the box around its words.
    QStringList aNames{QStringLiteral("Legend")};
    for (int i = 0; i < LEGEND_CHANNELS; ++i)
        aNames << LegendChannelName(i);
    QList<QRectF> aBoxes;
    for (const QString& strName : aNames) {
        const QStringList aParts = strName.split(QLatin1Char(' '));
        QRectF rcName;
        // Looks for the name's words as a run of consecutive words; the first run that matches
        // gives the box, and rcName turning non-null ends the search.
        for (qsizetype w = 0; w + aParts.size() <= aWords.size() && rcName.isNull(); ++w) {
            bool bMatch = true;
            for (qsizetype p = 0; p < aParts.size(); ++p)
                bMatch = bMatch && aWords[w + p].first == aParts[p];
            for (qsizetype p = 0; bMatch && p < aParts.size(); ++p)
                rcName |= aWords[w + p].second;
        }
        QVERIFY2(!rcName.isNull(), qPrintable(strName));
        aBoxes << rcName;
    }
    // No two names, heading included, may share any point of their boxes.
    for (qsizetype a = 0; a < aBoxes.size(); ++a)
        for (qsizetype b = a + 1; b < aBoxes.size(); ++b)
            QVERIFY2(!aBoxes[a].intersects(aBoxes[b]),
                     qPrintable(aNames[a] + QStringLiteral(" runs into ") + aNames[b]));
    // The letters are sized by the cell height, leading included: a name's line is no taller.
    const double dCellPoints = LEGEND_NAME_HEIGHT * 72.0 / printer.resolution();
    // aBoxes[1] is the first channel's name; 3% slack is allowed.
    QVERIFY2(aBoxes[1].height() <= dCellPoints * 1.03,
             qPrintable(QString::number(aBoxes[1].height())));
}

void TestGraphWnd::renderFitsAnyDevice()
{
    CGraphWnd wnd(32);
    QStandardItemModel table(1000, 6);
    for (int r = 0; r < 1000; ++r)
        table.setItem(r, 0, new QStandardItem(QStringLiteral("2026/01/02 03:04:05")));
    wnd.SetLabelList(&table);
    const int nSlot = wnd.AddGraph(Qt::red, "s");
    for (int i = 0; i < 1000; ++i)
        wnd.AddPoint(nSlot, i, i * 0.5);
    wnd.OnCommand(GC_FIT_BOTH);
    // A page-sized image at printer resolution: rulers scale with the device.
    QImage img(4000, 3000, QImage::Format_RGB32);
    img.setDotsPerMeterX(23622); // 600 dpi
    img.setDotsPerMeterY(23622);
    img.fill(Qt::gray);
    QPainter painter(&img);
    const QRect rc(200, 300, 3600, 2400);
    // Render draws the whole graph, rulers included, inside rc.
    wnd.Render(painter, rc);
    painter.end();
    // Outside rc the image stays gray, and the centre of rc is opaque; the red count below is
    // taken inside rc, 100 pixels in from its left and top.
    QCOMPARE(QColor(img.pixel(100, 100)), QColor(Qt::gray));
    QCOMPARE(QColor(img.pixel(rc.center())).alpha(), 255);
    QVERIFY(CountColor(img.copy(rc.adjusted(100, 100, 0, 0)), qRgb(255, 0, 0)) > 1000);
    const SGraphMetrics m = GraphMetrics(&img);
    QCOMPARE(m.nRulerH, 100);
    // Half a mark is 1/35 inch: 600 / 35 ≈ 17.1, so 17 pixels.
    QCOMPARE(m.nMarkHalf, 17);
    // The horizontal ruler carries dark label pixels beyond its outline.
    QVERIFY(CountColor(img.copy(rc.left() + 120, rc.top() + 5, 3000, 80), qRgb(0, 0, 0)) > 200);
}

void TestGraphWnd::highDpiPanelDrawnAtDeviceResolution()
{
    CGraphData data(1);
    CGraphViewState view;
    data.AddGraph(MakeGraphRgb(255, 0, 0), "s", false, true, false);
    data.AddPoint(0, 0, 5, false);
    data.AddPoint(0, 10, 5, false);
    data.AddPoint(0, 5, 2, false);
    view.SetRange(0, 10, 0, 10, false);
    view.SetFlags(0, false);
    // PaintPanelImage takes the logical size and a device pixel ratio; at 2.0 the image has twice
    // the pixels each way.
    const QImage img1 = PaintPanelImage(QSize(201, 101), 1.0, 96, 96, data, view);
    const QImage img2 = PaintPanelImage(QSize(201, 101), 2.0, 96, 96, data, view);
    QCOMPARE(img2.size(), QSize(402, 202));
    // The lines stay one device pixel thin: about twice the pixels of the 1x picture on a
    // panel four times the size, not four times (which pixel doubling would give).
    const int n1 = CountColor(img1, qRgb(255, 0, 0));
    const int n2 = CountColor(img2, qRgb(255, 0, 0));
    QVERIFY2(n2 > 3 * n1 / 2 && n2 < 5 * n1 / 2,
             qPrintable(QStringLiteral("%1 %2").arg(n1).arg(n2)));
    // Marks keep their size in inches: 1/35 inch at 192 dpi is 5 device pixels each side.
    view.SetFlags(GF_POINT_MARKS | GF_MARKS_ONLY, false);
    // Widened to -1..11 so the marks at x 0 and 10 lie wholly inside the panel and all three count
    // in full.
    view.SetRange(-1, 11, 0, 10, false);
    const QImage imgMarks = PaintPanelImage(QSize(201, 101), 2.0, 96, 96, data, view);
    QCOMPARE(CountColor(imgMarks, qRgb(255, 0, 0)), 3 * 11 * 11);
}

void TestGraphWnd::xTimeLabelStopsShortOfTheCaption()
{
    QStandardItemModel table(2000, 1);
    for (int r = 0; r < 2000; ++r)
        table.setItem(r, 0, new QStandardItem(QStringLiteral("2026/01/02 03:04:05")));
    CGraphData data(1);
    CGraphViewState view;
    data.SetAxisProps(QStringLiteral("Row"), QStringLiteral("n"), 0, AXIS_X, false);
    // The number of the tick at row 1000 fits left of the caption, its long time text does not.
    view.SetRange(0, 1100, 0, 10, false);
    // The same ruler is painted twice, with and without the label table, so any difference is the
    // time text.
    auto paintRuler = [&](const QAbstractItemModel* pLabels) {
        data.SetLabelList(pLabels);
        QImage img = NewImage(QSize(800, 16));
        QPainter painter(&img);
        PaintHRuler(painter, img.rect(), 16, data, view);
        return img;
    };
    const QImage imgLabels = paintRuler(&table);
    const QImage imgBare = paintRuler(nullptr);
    const SGraphMetrics m = GraphMetrics(&imgLabels);
    // The caption's room is its text width in the ruler font plus the padding, taken from the
    // right end.
    const int nCaptionRoom =
        QFontMetrics(m.fontH, &imgLabels).horizontalAdvance("Row, n") + m.nCaptionPadH;
    const QRect rcCaption(800 - nCaptionRoom, 1, nCaptionRoom - 2, 13);
    // The label of row 500 is written, and nothing but the caption stands in its room.
    QVERIFY(CountColor(imgLabels.copy(300, 1, 200, 13), qRgb(0, 0, 0)) > 20);
    // The caption room must look as in the bare ruler: no time text reached it.
    QCOMPARE(imgLabels.copy(rcCaption), imgBare.copy(rcCaption));
}

void TestGraphWnd::zoomedTimeAxisKeepsItsLabels_data()
{
    QTest::addColumn<double>("dFrom");
    QTest::addColumn<double>("dTo");
    QTest::addColumn<int>("nFormat");
    QTest::addColumn<bool>("bUsualTicks"); // the usual ticks label this range already
    struct SRange
    {
        const char* szName;
        double dFrom;
        double dTo;
        bool bUsual;
    };
    // The whole log keeps the usual step; the zoomed ranges shrink from 3000 rows to 3.4 rows off
    // whole rows, and one runs backward.
    const SRange aRanges[] = {
        {"whole log", 0, 999999, true},
        {"3000 rows", 500000, 503000, false},
        {"200 rows", 500000, 500200, false},
        {"20 rows", 500000, 500020, false},
        {"3 rows, off the rows", 500000.3, 500003.7, false},
        {"reversed 200 rows", 500200, 500000, false},
    };
    const char* const aFormats[] = {"date and time", "date", "time"};
    for (const SRange& range : aRanges)
        for (int f = 0; f < 3; ++f)
            QTest::addRow("%s, %s", range.szName, aFormats[f])
                << range.dFrom << range.dTo << f << range.bUsual;
}

void TestGraphWnd::zoomedTimeAxisKeepsItsLabels()
{
    QFETCH(double, dFrom);
    QFETCH(double, dTo);
    QFETCH(int, nFormat);
    QFETCH(bool, bUsualTicks);
    CMinuteTable table(1000000);
    CGraphData data(1);
    data.SetLabelList(&table);
    data.SetAxisProps(QString(), QStringLiteral(" "), 0, AXIS_X, false);
    CGraphViewState view;
    view.SetTimeFormat(nFormat);
    view.SetRange(dFrom, dTo, 0, 10, false);
    const QImage img = NewImage(QSize(1616, 16));
    const SGraphMetrics m = GraphMetrics(&img);
    const QRect rc = img.rect();
    // The layout holds the chosen ticks and the labels, each with its tick index and row.
    const SXRulerLayout layout = HRulerLayout(rc, m.nRulerV, data, view, m, &img);
    QVERIFY2(layout.aLabels.size() >= 2, qPrintable(QString::number(layout.aLabels.size())));
    // Where the usual ticks label the axis they stay; finer ones only where they would not.
    QCOMPARE(layout.ticks.dStep >= 0.1 - 1e-9, bUsualTicks);
    // Each label is its row's time, in the chosen format, and no two labels touch.
    const QFontMetrics fm(m.fontH, &img);
    CRulerMap map;
    map.Set(rc.left() + m.nRulerV, rc.right(), dFrom, dTo);
    double dRightEnd = -1e9;
    for (const SXLabel& label : layout.aLabels) {
        const double dValue = layout.ticks.aValues[size_t(label.nTick)];
        // Each label's row is its tick value cut to a whole number.
        QCOMPARE(label.nRow, int(dValue));
        QCOMPARE(label.strText, TimeLabelText(LabelCell(&table, label.nRow, 0), nFormat));
        // A label starts where its tick's number would start: the tick's pixel less half that
        // number's width.
        const double dLeft =
            map.ValueToPixelInt(dValue) -
            fm.horizontalAdvance(TickNumberText(dValue, layout.ticks.nExponent)) / 2.0;
        // No label may start left of the plotting area, nor before the previous label ended.
        QVERIFY(dLeft >= rc.left() + m.nRulerV);
        QVERIFY2(dLeft > dRightEnd, qPrintable(label.strText));
        dRightEnd = dLeft + fm.horizontalAdvance(label.strText);
    }
}

void TestGraphWnd::yCaptionStandsApartFromTheNumbers()
{
    CGraphData data(1);
    CGraphViewState view;
    data.SetAxisProps(QStringLiteral("Temp"), QStringLiteral("C"), 2, AXIS_Y, false);
    view.SetRange(0, 10, 0, 100, false);
    QImage img = NewImage(QSize(16, 400));
    img.fill(Qt::white);
    QPainter painter(&img);
    const int nInset = 16;
    PaintVRuler(painter, img.rect(), nInset, data, view);
    painter.end();
    const SGraphMetrics m = GraphMetrics(&img);
    const QFontMetrics fm(m.fontV, &img);
    // The caption room is measured from "Temp, CE2-10" plus padding; nSpare, the width of "-10",
    // is the stretch at the bottom of the room that must stay blank.
    const int nRoom = fm.horizontalAdvance("Temp, CE2-10") + m.nCaptionPadV;
    const int nSpare = fm.horizontalAdvance("-10");
    // Left of the tick marks: the caption at the top of its room, then a blank stretch
    // before the numbers below the room.
    const int nTextWidth = img.width() - 1 - m.nTickLenV - 2;
    const int nWhite =
        CountColor(img.copy(1, nInset, nTextWidth, nRoom - nSpare), qRgb(255, 255, 255));
    // The caption leaves at least 20 non-white pixels in the upper part of the room.
    QVERIFY(nWhite < nTextWidth * (nRoom - nSpare) - 20);
    const QRect rcGap(1, nInset + nRoom - nSpare + 2, nTextWidth, nSpare - 3);
    // The last nSpare pixels of the room, trimmed by a pixel or two, are entirely white.
    QCOMPARE(CountColor(img.copy(rcGap), qRgb(255, 255, 255)), rcGap.width() * rcGap.height());
}

void TestGraphWnd::pointsBarListsSeries()
{
    CGraphWnd wnd(32);
    wnd.AddGraph(Qt::red, "Channel 0");
    wnd.AddGraph(Qt::green, "Channel 1");
    // The points bar's chooser lists each series by its title.
    QComboBox* pChooser = wnd.GetPointsBar()->GetChooser();
    QCOMPARE(pChooser->count(), 2);
    wnd.RemoveGraph(0);
    QCOMPARE(pChooser->count(), 1);
    // Removing slot 0 removes its entry; the one left is "Channel 1".
    QCOMPARE(pChooser->itemText(0), QStringLiteral("Channel 1"));
}

void TestGraphWnd::propertiesSheetAppliesAllPagesOnOk()
{
    CGraphWnd wnd(32);
    wnd.AddGraph(Qt::red, "Channel 0");
    const int nSlot = wnd.AddGraph(Qt::green, "Channel 1");
    wnd.SetAxisRange(0, 10, 0, 10);
    // The sheet edits the window's data and view state.
    CGraphPropSheet sheet(wnd.GetData(), wnd.GetViewState(), &wnd);
    QCOMPARE(sheet.windowTitle(), QStringLiteral("Properties"));
    // Fields are found by object name: x1 and y2 of the range, then the Y unit and precision.
    sheet.findChild<QLineEdit*>("x1")->setText("2.5");
    sheet.findChild<QLineEdit*>("y2")->setText("-40");
    sheet.findChild<QLineEdit*>("YUnit")->setText("%");
    sheet.findChild<QSpinBox*>("YPrecision")->setValue(1);
    for (QCheckBox* pCheck : sheet.findChildren<QCheckBox*>()) {
        if (pCheck->text() == QLatin1String("Point marks"))
            pCheck->setChecked(false);
    }
    auto button = [&](const QString& strText) {
        for (QPushButton* pButton : sheet.findChildren<QPushButton*>())
            if (pButton->text() == strText)
                return pButton;
        return static_cast<QPushButton*>(nullptr);
    };
    // The chooser picks series 1 and Hide marks it hidden; the button then reads Show.
    sheet.findChild<QComboBox*>()->setCurrentIndex(1);
    button("Hide")->click();
    QVERIFY(button("Show"));
    // Nothing changes before OK.
    QVERIFY(wnd.GetGraph(nSlot)->IsVisible());
    QVERIFY(wnd.GetGraphFlags() & GF_POINT_MARKS);
    // Apply takes every page at once: range, flags, series visibility and the Y axis.
    sheet.Apply();
    double x1, x2, y1, y2;
    wnd.GetAxisRange(x1, x2, y1, y2);
    QCOMPARE(x1, 2.5);
    QCOMPARE(y2, -40.0);
    QVERIFY(!(wnd.GetGraphFlags() & GF_POINT_MARKS));
    // Axis lines, untouched in the sheet, stay on.
    QVERIFY(wnd.GetGraphFlags() & GF_AXIS_LINES);
    QVERIFY(!wnd.GetGraph(nSlot)->IsVisible());
    QVERIFY(wnd.GetGraph(0)->IsVisible());
    QString strText;
    // Kind 1 with one decimal and the new unit: "3.1 %".
    wnd.FormatAxisValue(3.14159, AXIS_Y, 1, strText);
    QCOMPARE(strText, QStringLiteral("3.1 %"));
}

// Widgets are made here, so a full application object is needed.
QTEST_MAIN(TestGraphWnd)
#include "tst_graphwnd.moc"
