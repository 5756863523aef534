/*
 * Exercises CScrollChart, which keeps one point map per series keyed by x, derives the y scale
 * from the points it holds, trims to a maximum point count and scrolls a fixed-width view over the
 * x range. It also covers the free helpers that map values to pixels, lay out grid lines and
 * choose the points a line is drawn through. Configure copies the instrument window's settings: a
 * view 1000 wide, at most 1500 points and two visible series. The tests read the chart's fields
 * directly and count the RepaintNeeded, YRangeNotified and ScrollBarChanged signals with spies.
 */
#include "monitor/scrollchart.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

class TestScrollChart : public QObject
{
    Q_OBJECT

private:
    // The instrument window's configuration.
    static void Configure(CScrollChart<float>& chart)
    {
        chart.m_bNotify = 1;
        chart.m_fYMin = -300;
        // The view starts one width from zero, so its right end is 1000 before any point arrives.
        chart.m_fXMax = chart.m_fXWidth;
        chart.m_fYMax = 0;
        chart.m_nXGrid = 20;
        chart.m_nYGrid = 10;
        chart.m_nMaxPoints = 1500;
        // The arguments are id, colour, flags, pen width and visibility, as the first test reads
        // them back.
        chart.AddSeries(1, ChartRgb(0, 255, 255), CHART_FLAG_MARKS, 1, true);
        chart.AddSeries(2, ChartRgb(255, 0, 0), CHART_FLAG_MARKS, 1, true);
    }

private Q_SLOTS:
    // AddSeries returns 1 for a new id and 0 for an id already present, and the first series keeps
    // its settings. The combined flags are split into a pen style and a marks switch. Of the three
    // setters, only SetPenWidth, with its repaint flag set and on an existing series, emits a
    // repaint, which gives the count of 1.
    void addSeriesSplitsFlagsAndRefusesDuplicates()
    {
        CScrollChart<float> chart;
        QCOMPARE(chart.AddSeries(3, ChartRgb(1, 2, 3), CHART_FLAG_MARKS | CHART_PEN_DOT, 2, false),
                 1);
        QCOMPARE(chart.AddSeries(3, ChartRgb(9, 9, 9), 0, 1, true), 0);
        const SChartSeries<float>* series = chart.GetSeries(3);
        QVERIFY(series);
        QCOMPARE(series->m_nPenStyle, int(CHART_PEN_DOT));
        QVERIFY(series->m_bMarks);
        QCOMPARE(series->m_nPenWidth, 2);
        QVERIFY(!series->m_bVisible);
        QCOMPARE(series->m_crColor, ChartRgb(1, 2, 3));

        QSignalSpy repaint(&chart, &CScrollChartBase::RepaintNeeded);
        chart.SetMarks(3, false, false);
        chart.SetPenWidth(3, 1, true);
        chart.SetPenStyle(42, CHART_PEN_DASH, true); // no such series
        QCOMPARE(repaint.count(), 1);
        QVERIFY(!chart.GetSeries(3)->m_bMarks);
        QCOMPARE(chart.GetSeries(3)->m_nPenWidth, 1);
    }

    // The chart's first point sets both ends of the scale to its y and replaces the configured
    // -300 to 0. Later points from any series only widen the range, and an unknown series id
    // changes nothing.
    void firstPointSetsBothEndsOfTheScale()
    {
        CScrollChart<float> chart;
        Configure(chart);
        QSignalSpy yRange(&chart, &CScrollChartBase::YRangeNotified);
        chart.AddPoint(1, 1, 730);
        QCOMPARE(chart.m_fYMax, 730.f);
        QCOMPARE(chart.m_fYMin, 730.f);
        QCOMPARE(yRange.count(), 1);
        QCOMPARE(yRange.first(), QVariantList({730, 730}));
        chart.AddPoint(2, 1, 950); // a second series does not start the scale again
        QCOMPARE(chart.m_fYMax, 950.f);
        QCOMPARE(chart.m_fYMin, 730.f);
        chart.AddPoint(1, 2, 100);
        QCOMPARE(chart.m_fYMin, 100.f);
        chart.AddPoint(7, 3, 5000); // unknown series: nothing
        QCOMPARE(chart.m_fYMax, 950.f);
    }

    // With width 1000, points up to x = 900 stay within the first 90 % of the view. Point 901
    // passes that mark, so the view moves to 1..1001 and the newest point sits at the 90 % mark
    // again. That move is the only ScrollBarChanged.
    void followsTheDataFromTheNinetyPercentMark()
    {
        CScrollChart<float> chart;
        Configure(chart);
        QSignalSpy bar(&chart, &CScrollChartBase::ScrollBarChanged);
        for (int x = 1; x <= 900; ++x)
            chart.AddPoint(1, float(x), 500);
        QCOMPARE(chart.m_fXStart, 0.f);
        QCOMPARE(chart.m_fXMax, 1000.f);
        QCOMPARE(bar.count(), 0);
        chart.AddPoint(1, 901, 500);
        QCOMPARE(chart.m_fXStart, 1.f);
        QCOMPARE(chart.m_fXMax, 1001.f);
        QCOMPARE(bar.count(), 1);
        QCOMPARE(chart.GetScrollPage(), 999);
        QCOMPARE(chart.GetScrollPos(), 0);
    }

    // With a cap of 1500, point 1501 pushes out x = 1, so the left end becomes 2. The view start
    // 601 is 1501 minus 900, which keeps the newest point at the 90 % mark. The 9000 outlier was x
    // = 1, and only 500s remain.
    void trimKeepsTheNewestPointsAndMovesTheLeftEnd()
    {
        CScrollChart<float> chart;
        Configure(chart);
        for (int x = 1; x <= 1501; ++x)
            chart.AddPoint(1, float(x), x == 1 ? 9000.f : 500.f);
        const auto& points = chart.GetSeries(1)->m_mapPoints;
        QCOMPARE(int(points.size()), 1500);
        QCOMPARE(points.begin()->first, 2.f);
        QCOMPARE(chart.m_fXMin, 2.f);
        QCOMPARE(chart.m_fXStart, 601.f);
        QVERIFY(chart.m_fXStart + chart.m_fXWidth <= chart.m_fXMax);
        // The point that raised the scale is gone: the scale follows the points kept, so one
        // outlier does not flatten every line for the rest of the run.
        QCOMPARE(chart.m_fYMax, 500.f);
        QCOMPARE(chart.m_fYMin, 500.f);
    }

    // A reading like 2222222222 plots far beyond the int range: the chart clamps it and its
    // notifications and pixels stay defined (UBSan checks the conversions).
    void hugeValuesAreClamped()
    {
        CScrollChart<float> chart;
        Configure(chart);
        QSignalSpy yRange(&chart, &CScrollChartBase::YRangeNotified);
        chart.AddPoint(1, 1, 500);
        chart.AddPoint(1, 2, 2.2e10f);
        chart.AddPoint(2, 2, -2.2e10f);
        // The NaN is not stored, so series 2 keeps only its point at x = 2.
        chart.AddPoint(2, 3, std::numeric_limits<float>::quiet_NaN());
        QCOMPARE(double(chart.m_fYMax), CHART_VALUE_LIMIT);
        QCOMPARE(double(chart.m_fYMin), -CHART_VALUE_LIMIT);
        QCOMPARE(yRange.last(), QVariantList({int(-CHART_VALUE_LIMIT), int(CHART_VALUE_LIMIT)}));
        QCOMPARE(int(chart.GetSeries(2)->m_mapPoints.size()), 1);
        // On a 400 by 200 area the top of the scale sits 95 % of the height up, 190 pixels above
        // the bottom edge.
        const QPoint top = chart.ToPixel(2.f, chart.m_fYMax, 400, 200);
        QCOMPARE(top.y(), 200 - 190);
        QCOMPARE(ChartNotifiedInt(1e300), std::numeric_limits<int>::max());
    }

    void samePointXReplacesTheOldY()
    {
        CScrollChart<float> chart;
        Configure(chart);
        chart.AddPoint(1, 5, 10);
        chart.AddPoint(1, 5, 20);
        QCOMPARE(int(chart.GetSeries(1)->m_mapPoints.size()), 1);
        // Points are keyed by x, so a second point at x = 5 overwrites the first instead of adding
        // one.
        QCOMPARE(chart.GetSeries(1)->m_mapPoints.at(5.f), 20.f);
    }

    void userScrolling_data()
    {
        QTest::addColumn<float>("start");
        QTest::addColumn<int>("request");
        QTest::addColumn<int>("track");
        QTest::addColumn<float>("expected");
        QTest::addColumn<bool>("repainted");
        // Range 0..3000 with width 1000 for every row.
        QTest::newRow("line left at 0.5 is ignored")
            << 0.5f << int(CHART_SCROLL_LINE_LEFT) << 0 << 0.5f << false;
        // A line step moves the start by 10 here. From 1 it stops at the left end 0, yet from 0.5
        // it does nothing and asks for no repaint.
        QTest::newRow("line left") << 500.f << int(CHART_SCROLL_LINE_LEFT) << 0 << 490.f << true;
        QTest::newRow("line left stops at the left end")
            << 1.f << int(CHART_SCROLL_LINE_LEFT) << 0 << 0.f << true;
        QTest::newRow("line right") << 500.f << int(CHART_SCROLL_LINE_RIGHT) << 0 << 510.f << true;
        QTest::newRow("page left not below 0")
            << 300.f << int(CHART_SCROLL_PAGE_LEFT) << 0 << 0.f << true;
        // The right end for the start is 3000 minus the width 1000, so a page step from 1800 stops
        // at 2000.
        QTest::newRow("page right stops at the right end")
            << 1800.f << int(CHART_SCROLL_PAGE_RIGHT) << 0 << 2000.f << true;
        // From a start of 2000, a dragged thumb at position 250 puts the start at 750.
        QTest::newRow("thumb dragged") << 2000.f << int(CHART_SCROLL_TRACK) << 250 << 750.f << true;
        QTest::newRow("thumb released is ignored")
            << 2000.f << int(CHART_SCROLL_OTHER) << 0 << 2000.f << false;
    }

    void userScrolling()
    {
        QFETCH(float, start);
        QFETCH(int, request);
        QFETCH(int, track);
        QFETCH(float, expected);
        QFETCH(bool, repainted);
        CScrollChart<float> chart;
        Configure(chart);
        chart.m_fXMax = 3000;
        chart.m_fXStart = start;
        QSignalSpy repaint(&chart, &CScrollChartBase::RepaintNeeded);
        chart.Scroll(request, track);
        QCOMPARE(chart.m_fXStart, expected);
        QCOMPARE(repaint.count() > 0, repainted);
    }

    void draggedBackViewStaysUntilTheNewestPointIsInViewAgain()
    {
        CScrollChart<float> chart;
        Configure(chart);
        for (int x = 1; x <= 1600; ++x)
            chart.AddPoint(1, float(x), 500);
        // 1600 points with a cap of 1500 drop x = 1 to 100, so the left end is 101 and the start
        // is 1600 minus 900.
        QCOMPARE(chart.m_fXMin, 101.f);
        QCOMPARE(chart.m_fXStart, 700.f);
        // Dragging the thumb to 0 moves the view to the left end, 101.
        chart.Scroll(CHART_SCROLL_TRACK, 0);
        QCOMPARE(chart.m_fXStart, 101.f);
        QCOMPARE(chart.GetScrollPos(), 0);
        // New points keep arriving: the oldest go, the view only follows the trimming.
        chart.AddPoint(1, 1601, 500);
        QCOMPARE(chart.m_fXStart, 102.f);
        QVERIFY(chart.m_fXMax >= 1601.f);
        // Back at the newest data, the chart follows it again.
        chart.Scroll(CHART_SCROLL_TRACK, 1000);
        QCOMPARE(chart.m_fXStart, chart.m_fXMax - chart.m_fXWidth);
        const float before = chart.m_fXStart;
        // With the view at the right end, the next point moves it again.
        chart.AddPoint(1, chart.m_fXMax + 1, 500);
        QVERIFY(chart.m_fXStart > before);
    }

    void pixelMapping_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<float>("yMax");
        QTest::addColumn<QPoint>("pixel");
        // x maps at 400 pixels per 1000 units, so 100 lands at 40 and 50 at 20. y = yMax lands at
        // 200 - 190 = 10, and -120 lands 120 × 190 / 1000 ≈ 22 pixels below the bottom edge, at
        // 222.
        QTest::newRow("top of the scale at 95 %") << 100.f << 1000.f << 1000.f << QPoint(40, 10);
        QTest::newRow("zero on the bottom edge") << 0.f << 0.f << 1000.f << QPoint(0, 200);
        QTest::newRow("negative below the bottom") << 50.f << -120.f << 1000.f << QPoint(20, 222);
        QTest::newRow("undefined scale keeps zero at the bottom")
            << 0.f << 0.f << 0.f << QPoint(0, 200);
        // With the scale undefined, -5 lands 950 pixels below the bottom edge.
        QTest::newRow("undefined scale puts negatives below")
            << 0.f << -5.f << -5.f << QPoint(0, 1150);
        QTest::newRow("huge reading stays a valid pixel")
            << 0.f << -2.0e10f << 10.f << QPoint(0, 1000000);
    }

    void pixelMapping()
    {
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(float, yMax);
        QFETCH(QPoint, pixel);
        QCOMPARE(ChartPointToPixel<float>(x, y, 0.f, 1000.f, yMax, 400, 200), pixel);
    }

    void gridLines()
    {
        // Ten divisions of 200 pixels give lines every 20 pixels, leaving out both edges, for nine
        // lines. A 5-pixel height or zero divisions gives none. Twenty divisions of 400 pixels
        // give 19 columns, from 20 to 380.
        QCOMPARE(ChartHorizontalGridPixels(200, 10),
                 QList<int>({20, 40, 60, 80, 100, 120, 140, 160, 180}));
        QVERIFY(ChartHorizontalGridPixels(5, 10).isEmpty());
        QVERIFY(ChartHorizontalGridPixels(200, 0).isEmpty());
        const QList<int> columns = ChartVerticalGridPixels<float>(0.f, 1000.f, 20, 400);
        QCOMPARE(columns.size(), 19);
        QCOMPARE(columns.first(), 20);
        QCOMPARE(columns.last(), 380);
        QVERIFY(ChartVerticalGridPixels<float>(0.f, 1000.f, 0, 400).isEmpty());
    }

    void polylineEntersAndLeavesAtTheEdges()
    {
        std::map<float, float> points;
        for (int x = 0; x <= 100; x += 10)
            points[float(x)] = 1;
        // The range runs from the last point left of the view, which starts at 25 and is 30 wide,
        // through the first point right of it, so the line enters and leaves at the edges. With
        // nothing to the left it starts at the first point, and with nothing to the right it runs
        // to end().
        auto [first, last] = ChartDrawnRange<float>(points, 25.f, 30.f);
        QCOMPARE(first->first, 20.f);           // last point left of the view
        QCOMPARE(std::prev(last)->first, 60.f); // first point right of the view
        std::tie(first, last) = ChartDrawnRange<float>(points, -50.f, 30.f);
        QCOMPARE(first->first, 0.f); // nothing on the left: the first point
        std::tie(first, last) = ChartDrawnRange<float>(points, 95.f, 30.f);
        QCOMPARE(first->first, 90.f);
        QVERIFY(last == points.end());
    }
};

QTEST_GUILESS_MAIN(TestScrollChart)
#include "tst_scrollchart.moc"
