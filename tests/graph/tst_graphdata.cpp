/*
 * Checks CGraphData, a fixed-size table of series slots, through its public calls: series go into
 * slots with AddGraph, are filled and edited with AddPoint, SetPoint, RemovePoint and ClearPoints,
 * and each change is reported through the Notified signal as an SGraphNotify. The results are read
 * back from the CGraphProps a slot holds (points, bounds, storage cost, value summary) and from a
 * CPointListModel that follows one slot. Xs, Ys and LastNotify turn a series or a spy into values
 * QCOMPARE can check. LastNotify depends on initTestCase having registered SGraphNotify before any
 * spy records one.
 */
#include "graph/graphdata.h"
#include "graph/pointlistmodel.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Collects the x of every point from index 0 up to GetSize() - 1, so one QCOMPARE checks both the
// values and their order.
QList<double> Xs(const CGraphProps* pGraph)
{
    QList<double> a;
    for (int i = 0; i < pGraph->GetSize(); ++i)
        a << pGraph->GetPoint(i).x;
    return a;
}

// The same walk for y; compared next to Xs it shows which point a y value ended up with.
QList<double> Ys(const CGraphProps* pGraph)
{
    QList<double> a;
    for (int i = 0; i < pGraph->GetSize(); ++i)
        a << pGraph->GetPoint(i).y;
    return a;
}

// Takes the first argument of the newest Notified emission; the spy must already hold at least
// one, so it is called only after a change that emits.
SGraphNotify LastNotify(const QSignalSpy& spy)
{
    return spy.last().at(0).value<SGraphNotify>();
}
} // namespace

class TestGraphData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QSignalSpy can only store an SGraphNotify argument once the type is known to the meta-type
    // system, so this runs before every other slot.
    void initTestCase() { qRegisterMetaType<SGraphNotify>(); }
    void sortedInsertionAndDuplicates_data();
    void sortedInsertionAndDuplicates();
    void unsortedSeriesAppends();
    void addPointReturnsIndexArgumentButNotifiesRealIndex();
    void explicitIndexOutsideSeriesChangesNothing();
    void boundsWidenOnInsertAndShrinkOnRemoval();
    void hiddenSeriesDoesNotWidenDataBounds();
    void setDataBoundsWritesVisibleSeriesWithPoints();
    void fullTableAndEmptySlotsRefuse();
    void iterationVisitsNonEmptySlots();
    void axisPropsNotifyAndFormat();
    void pointsCostSixteenBytes();
    void rowSeriesTurnsIntoPairs();
    void pointListFollowsChosenSeries();
    void pointListIgnoresChangesWhileUpdatingOff();
    void nanStaysOutOfTheBounds();
    void summaryFollowsEveryChange();
};

void TestGraphData::sortedInsertionAndDuplicates_data()
{
    QTest::addColumn<bool>("bDuplicates");
    QTest::addColumn<QList<double>>("aX");
    QTest::addColumn<QList<double>>("aY");
    QTest::addColumn<int>("nWhere");
    // The series already holds (1,10) (2,20) (3,30) and receives (2,99). With duplicates off the
    // old twin at index 1 takes y 99; with them on the newcomer goes in front of it, so both rows
    // report index 1 and the second series grows to four points.
    QTest::newRow("no duplicates: the twin replaces")
        << false << QList<double>{1, 2, 3} << QList<double>{10, 99, 30} << 1;
    QTest::newRow("duplicates: the newcomer stands before")
        << true << QList<double>{1, 2, 2, 3} << QList<double>{10, 99, 20, 30} << 1;
}

void TestGraphData::sortedInsertionAndDuplicates()
{
    QFETCH(bool, bDuplicates);
    QFETCH(QList<double>, aX);
    QFETCH(QList<double>, aY);
    QFETCH(int, nWhere);
    // Four slots; only one is used.
    CGraphData data(4);
    const int nSlot = data.AddGraph(MakeGraphRgb(255, 0, 0), "t", false, true, bDuplicates);
    // Added as 3, 1, 2, yet the series must read 1, 2, 3: an ordered series places each point by
    // its x.
    data.AddPoint(nSlot, 3, 30, false);
    data.AddPoint(nSlot, 1, 10, false);
    data.AddPoint(nSlot, 2, 20, false);
    QCOMPARE(Xs(data.GetGraph(nSlot)), (QList<double>{1, 2, 3}));
    // Made only now, so the spy holds the emission of the one AddPoint under test and nothing from
    // the setup.
    QSignalSpy spy(&data, &CGraphData::Notified);
    data.AddPoint(nSlot, 2, 99, false);
    QCOMPARE(Xs(data.GetGraph(nSlot)), aX);
    QCOMPARE(Ys(data.GetGraph(nSlot)), aY);
    // The notification names the index the point really took, 1 in both rows.
    QCOMPARE(LastNotify(spy).nIndex, nWhere);
    // The maximum y is 99 either way; in the replacing row the old 20 is gone, in the other it
    // stays below 99.
    QCOMPARE(data.GetGraph(nSlot)->GetMaxY(), 99.0);
}

void TestGraphData::unsortedSeriesAppends()
{
    CGraphData data(2);
    // Fourth argument false: points keep the order they came in.
    const int nSlot = data.AddGraph(0, "u", false, false, false);
    // The repeated 3 is kept although duplicates are off: an unordered series appends without
    // looking for a twin.
    for (double x : {3.0, 1.0, 3.0})
        data.AddPoint(nSlot, x, 0, false);
    QCOMPARE(Xs(data.GetGraph(nSlot)), (QList<double>{3, 1, 3}));
    QVERIFY(!data.GetGraph(nSlot)->IsOrdered());
}

void TestGraphData::addPointReturnsIndexArgumentButNotifiesRealIndex()
{
    CGraphData data(2);
    const int nSlot = data.AddGraph(0, "s", false, true, false);
    data.AddPoint(nSlot, 5, 0, false);
    QSignalSpy spy(&data, &CGraphData::Notified);
    // Index -1 asks for placement by x; the call returns that -1 while the point lands at index 1,
    // after x 5, and the notification carries 1, with bRedraw taken from the fourth argument.
    QCOMPARE(data.AddPoint(nSlot, 7, 1, true, -1), -1);
    QCOMPARE(data.GetGraph(nSlot)->GetSize(), 2);
    const SGraphNotify notify = LastNotify(spy);
    QCOMPARE(notify.nCode, int(GN_POINT_ADDED));
    QCOMPARE(notify.nSlot, nSlot);
    QCOMPARE(notify.nIndex, 1);
    QVERIFY(notify.bRedraw);
    // An explicit index is handed back as given.
    QCOMPARE(data.AddPoint(nSlot, 6, 2, false, 1), 1);
    QCOMPARE(Xs(data.GetGraph(nSlot)), (QList<double>{5, 6, 7}));
    // An empty slot refuses and says nothing.
    spy.clear();
    QCOMPARE(data.AddPoint(1, 1, 1, false), -1);
    QCOMPARE(spy.count(), 0);
}

void TestGraphData::explicitIndexOutsideSeriesChangesNothing()
{
    CGraphData data(1);
    data.AddGraph(0, "s", false, true, false);
    data.AddPoint(0, 1, 1, false);
    QSignalSpy spy(&data, &CGraphData::Notified);
    // The series has one point: index 5 lies beyond it, and SetPoint index 1 and RemovePoint
    // indices -1 and 1 name no point. Each call returns -1, the size stays 1 and no signal is
    // sent.
    QCOMPARE(data.AddPoint(0, 2, 2, false, 5), -1);
    QCOMPARE(data.SetPoint(0, 1, 2, 2, false), -1);
    QCOMPARE(data.RemovePoint(0, -1, false), -1);
    QCOMPARE(data.RemovePoint(0, 1, false), -1);
    QCOMPARE(data.GetGraph(0)->GetSize(), 1);
    QCOMPARE(spy.count(), 0);
}

void TestGraphData::boundsWidenOnInsertAndShrinkOnRemoval()
{
    CGraphData data(1);
    data.AddGraph(0, "s", false, true, false);
    CGraphProps* pGraph = data.GetGraph(0);
    // An empty series reports 0 for its bounds.
    QCOMPARE(pGraph->GetMaxX(), 0.0);
    // The first point sets all four bounds: x 4..4, y -2..-2.
    data.AddPoint(0, 4, -2, false);
    QCOMPARE(pGraph->GetMinX(), 4.0);
    QCOMPARE(pGraph->GetMaxY(), -2.0);
    // With (1,8) and (9,3) added the bounds become x 1..9, y -2..8.
    data.AddPoint(0, 1, 8, false);
    data.AddPoint(0, 9, 3, false);
    QCOMPARE(pGraph->GetMinX(), 1.0);
    QCOMPARE(pGraph->GetMaxX(), 9.0);
    QCOMPARE(pGraph->GetMinY(), -2.0);
    QCOMPARE(pGraph->GetMaxY(), 8.0);
    // Removing the point that held both the low x and the high y recomputes from (4,-2) and (9,3):
    // x 4..9, y -2..3.
    data.RemovePoint(0, 0, false); // (1, 8)
    QCOMPARE(pGraph->GetMinX(), 4.0);
    QCOMPARE(pGraph->GetMaxY(), 3.0);
    // Index 0 is now (4,-2); moving it to (5,1) drops the -2, so the low y rises to 1.
    data.SetPoint(0, 0, 5, 1, false);
    QCOMPARE(pGraph->GetMinY(), 1.0);
    // Cleared, the series is back to 0 bounds like a new one.
    data.ClearPoints(0, false);
    QCOMPARE(pGraph->GetMaxX(), 0.0);
    QCOMPARE(pGraph->GetMinY(), 0.0);
}

void TestGraphData::hiddenSeriesDoesNotWidenDataBounds()
{
    CGraphData data(3);
    data.AddGraph(0, "a", false, true, false);
    data.AddGraph(0, "b", false, true, false);
    // An empty series must not drag the table's bounds toward 0: y1 stays 1 below.
    data.AddGraph(0, "empty", false, true, false);
    data.AddPoint(0, 0, 1, false);
    data.AddPoint(0, 10, 2, false);
    data.AddPoint(1, -50, -100, false);
    data.AddPoint(1, 500, 100, false);
    double x1, x2, y1, y2;
    // Hiding series 1 leaves only series 0 in the union: x 0..10, y 1..2.
    data.SetGraphVisible(1, false);
    QVERIFY(data.GetDataBounds(x1, x2, y1, y2));
    QCOMPARE(x1, 0.0);
    QCOMPARE(x2, 10.0);
    QCOMPARE(y1, 1.0);
    QCOMPARE(y2, 2.0);
    data.SetGraphVisible(1, true);
    QVERIFY(data.GetDataBounds(x1, x2, y1, y2));
    QCOMPARE(x1, -50.0);
    QCOMPARE(y2, 100.0);
    // With both series that hold points hidden and the third empty, nothing is left to measure, so
    // GetDataBounds returns false.
    data.SetGraphVisible(0, false);
    data.SetGraphVisible(1, false);
    QVERIFY(!data.GetDataBounds(x1, x2, y1, y2));
}

void TestGraphData::setDataBoundsWritesVisibleSeriesWithPoints()
{
    CGraphData data(3);
    data.AddGraph(0, "a", false, true, false);
    data.AddGraph(0, "hidden", false, true, false);
    data.AddGraph(0, "empty", false, true, false);
    data.AddPoint(0, 1, 1, false);
    data.AddPoint(1, 1, 1, false);
    data.SetGraphVisible(1, false);
    // Writes x -1..2 and y -3..4 into series 0 only: the hidden series keeps its low y of 1 and
    // the empty one keeps 0.
    QVERIFY(data.SetDataBounds(-1, 2, -3, 4));
    QCOMPARE(data.GetGraph(0)->GetMinY(), -3.0);
    QCOMPARE(data.GetGraph(1)->GetMinY(), 1.0);
    QCOMPARE(data.GetGraph(2)->GetMaxX(), 0.0);
    // Slot -1 clears every series; with no points anywhere SetDataBounds has nothing to write and
    // returns false.
    data.ClearPoints(-1, false);
    QVERIFY(!data.SetDataBounds(0, 1, 0, 1));
}

void TestGraphData::fullTableAndEmptySlotsRefuse()
{
    CGraphData data(2);
    QSignalSpy spy(&data, &CGraphData::Notified);
    QCOMPARE(data.AddGraph(0, "a", true, true, false), 0);
    QCOMPARE(data.AddGraph(0, "b", true, true, false), 1);
    QCOMPARE(LastNotify(spy).nCode, int(GN_GRAPH_ADDED));
    // Both slots are taken: the third series is refused with -1 and the count stays 2.
    QCOMPARE(data.AddGraph(0, "c", true, true, false), -1);
    QCOMPARE(data.GetGraphCount(), 2);
    // RemoveGraph returns the freed slot; asked again for the same slot it returns -1.
    QCOMPARE(data.RemoveGraph(0, true), 0);
    QCOMPARE(LastNotify(spy).nCode, int(GN_GRAPH_REMOVED));
    QCOMPARE(data.RemoveGraph(0, true), -1);
    // nullptr both for the emptied slot 0 and for 7, past the table's two slots.
    QCOMPARE(data.GetGraph(0), nullptr);
    QCOMPARE(data.GetGraph(7), nullptr);
    // The freed slot is the first empty one again; the other keeps its index.
    QCOMPARE(data.AddGraph(0, "d", true, true, false), 0);
    QCOMPARE(data.GetGraph(1)->GetTitle(), QStringLiteral("b"));
    QVERIFY(data.GetGraph(0)->IsVisible());
    QVERIFY(data.GetGraph(0)->OwnsPen());
}

void TestGraphData::iterationVisitsNonEmptySlots()
{
    CGraphData data(6);
    for (int i = 0; i < 5; ++i)
        data.AddGraph(0, QString::number(i), false, true, false);
    data.RemoveGraph(0, false);
    data.RemoveGraph(2, false);
    QList<int> aSlots;
    // nPos is -1 before the first call; each call stores there the slot of the series it returns.
    int nPos = -1;
    for (CGraphProps* p = data.GetFirstGraph(nPos); p; p = data.GetNextGraph(nPos))
        aSlots << nPos;
    QCOMPARE(aSlots, (QList<int>{1, 3, 4}));
    // Slots 0 and 2 were removed and 5 never filled, so the walk yields 1, 3, 4; past the last
    // series it returns nullptr and nPos is -1 again.
    QCOMPARE(nPos, -1);
}

void TestGraphData::axisPropsNotifyAndFormat()
{
    CGraphData data(1);
    QSignalSpy spy(&data, &CGraphData::Notified);
    // Empty title, unit "%", two decimals for the Y axis; the last argument true sends
    // GN_AXIS_PROPS with the axis in nSlot.
    data.SetAxisProps(QString(), QStringLiteral("%"), 2, AXIS_Y, true);
    QCOMPARE(LastNotify(spy).nCode, int(GN_AXIS_PROPS));
    QCOMPARE(LastNotify(spy).nSlot, AXIS_Y);
    // Kind 1 is value and unit; two decimals round 12.345 to 12.35.
    QCOMPARE(data.FormatAxisValue(12.345, AXIS_Y, 1), QStringLiteral("12.35 %"));
    // Any selector other than 1 means the Y axis.
    QCOMPARE(data.FormatAxisValue(12.345, 7, 0), QStringLiteral("12.35"));
    // The X axis was left at its default of three decimals, so 12.345 prints in full.
    QCOMPARE(data.FormatAxisValue(12.345, AXIS_X, 0), QStringLiteral("12.345"));
}

void TestGraphData::pointsCostSixteenBytes()
{
    // A series of its own x values: 16 bytes a point. Rows 0, 1, 2 ... as the viewers plot a
    // file: their values alone, 8 bytes a point.
    CGraphData data(2);
    data.AddGraph(0, "big", false, true, false);
    data.AddGraph(0, "rows", false, true, false);
    data.ReservePoints(0, 100000);
    data.ReservePoints(1, 100000);
    for (int i = 0; i < 100000; ++i) {
        data.AddPoint(0, i + 0.5, i % 7, false);
        data.AddPoint(1, i, i % 7, false);
    }
    const CGraphProps* pGraph = data.GetGraph(0);
    // Integer division: a fixed overhead spread over 100000 points does not move the quotient off
    // the per-point cost.
    QCOMPARE(pGraph->GetBytes() / pGraph->GetSize(), qsizetype(16));
    QCOMPARE(data.GetGraph(1)->GetBytes() / data.GetGraph(1)->GetSize(), qsizetype(8));
}

// A series held as row values turns into pairs at the first point that is not the next row,
// keeping every point, its order and its bounds.
void TestGraphData::rowSeriesTurnsIntoPairs()
{
    CGraphData data(1);
    data.AddGraph(0, "rows", false, true, false);
    CGraphProps* pGraph = data.GetGraph(0);
    std::vector<SGraphPoint> aExpected;
    for (int i = 0; i < 100; ++i) {
        data.AddPoint(0, i, i * i, false);
        aExpected.push_back({double(i), double(i * i)});
    }
    // Row 50 still holds x 50, so only its y changes and the rows stay rows.
    data.SetPoint(0, 50, 50, -7, false); // its own row: still rows
    aExpected[50].y = -7;
    data.RemovePoint(0, 99, false); // the last row: still rows
    aExpected.pop_back();
    QVERIFY(pGraph->IsRowSeries());
    // Not a whole row: placed by x at index 21, it turns the series into x/y pairs.
    data.AddPoint(0, 20.5, 1000, false); // between rows 20 and 21
    aExpected.insert(aExpected.begin() + 21, {20.5, 1000});
    QVERIFY(!pGraph->IsRowSeries());
    QVERIFY(pGraph->IsOrdered());
    QCOMPARE(pGraph->GetSize(), int(aExpected.size()));
    for (int i = 0; i < pGraph->GetSize(); ++i) {
        QCOMPARE(pGraph->GetPoint(i).x, aExpected[size_t(i)].x);
        QCOMPARE(pGraph->GetPoint(i).y, aExpected[size_t(i)].y);
    }
    QCOMPARE(pGraph->GetMinY(), -7.0);
    // The highest y left is row 98's, 98 * 98 = 9604, above the inserted 1000; the lowest is the
    // -7 set at row 50.
    QCOMPARE(pGraph->GetMaxY(), 98.0 * 98.0);

    // -0 is no row number: its sign stays. Emptied, a series takes rows again.
    data.ClearPoints(0, false);
    data.AddPoint(0, -0.0, 1, false);
    QVERIFY(!pGraph->IsRowSeries());
    QVERIFY(std::signbit(pGraph->GetPoint(0).x));
    data.ClearPoints(0, false);
    data.AddPoint(0, 0, 1, false);
    QVERIFY(pGraph->IsRowSeries());
}

void TestGraphData::pointListFollowsChosenSeries()
{
    CGraphData data(3);
    // X unit is a single space with no decimals, Y unit "C" with two; the texts below show the
    // value, a space, then the unit.
    data.SetAxisProps(QString(), QStringLiteral(" "), 0, AXIS_X, false);
    data.SetAxisProps(QString(), QStringLiteral("C"), 2, AXIS_Y, false);
    data.AddGraph(0, "a", false, true, false);
    data.AddGraph(0, "b", false, true, false);
    CPointListModel model(&data);
    // The model follows slot 0 only; changes to slot 1 must not add rows.
    model.SetSlot(0);
    QCOMPARE(model.rowCount(), 0);
    data.AddPoint(0, 2, 1.5, false);
    data.AddPoint(0, 1, 0.25, false);
    data.AddPoint(1, 1, 7, false); // not the chosen series
    QCOMPARE(model.rowCount(), 2);
    // Rows come in x order: x 1 is row 0, shown as "1", a space and the unit " ".
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("1  "));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("0.25 C"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Y"));
    // Duplicates are off, so x 1 again replaces row 0's y; two decimals make 3 read "3.00 C".
    data.AddPoint(0, 1, 3, false); // replaces its twin: no new row
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("3.00 C"));
    data.RemovePoint(0, 0, false);
    QCOMPARE(model.rowCount(), 1);
    data.ClearPoints(0, false);
    QCOMPARE(model.rowCount(), 0);
    data.AddPoint(0, 4, 4, false);
    // Removing the followed series unbinds the model: slot -1 and no rows.
    data.RemoveGraph(0, false);
    QCOMPARE(model.GetSlot(), -1);
    QCOMPARE(model.rowCount(), 0);
}

void TestGraphData::pointListIgnoresChangesWhileUpdatingOff()
{
    CGraphData data(1);
    data.AddGraph(0, "a", false, true, false);
    CPointListModel model(&data);
    model.SetSlot(0);
    // GN_UPDATING_OFF makes the model stop following; the five points below leave it at 0 rows.
    data.Notify(GN_UPDATING_OFF, -1, -1, false);
    for (int i = 0; i < 5; ++i)
        data.AddPoint(0, i, i, false);
    QCOMPARE(model.rowCount(), 0);
    // A redraw notice while updating is off does not refresh the model either.
    data.Notify(GN_REDRAW, -1, 1, true);
    QCOMPARE(model.rowCount(), 0);
    // Updating back on reloads the model from the series: all five points appear at once.
    data.Notify(GN_UPDATING_ON, -1, -1, false);
    QCOMPARE(model.rowCount(), 5);
    // While the bar is hidden, changes wait for it to show again.
    model.SetDeferred(true);
    data.AddPoint(0, 9, 9, false);
    QCOMPARE(model.rowCount(), 5);
    model.SetDeferred(false);
    QCOMPARE(model.rowCount(), 6);
    // Shown while its updating is off, the bar keeps its rows until updating comes back on.
    model.SetDeferred(true);
    data.Notify(GN_UPDATING_OFF, -1, -1, false);
    data.AddPoint(0, 10, 10, false);
    data.Notify(GN_REDRAW, -1, 1, true);
    // Made just before lifting the deferral, so it catches only a reset caused by that call.
    QSignalSpy spyReset(&model, &QAbstractItemModel::modelReset);
    model.SetDeferred(false);
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(spyReset.count(), 0);
    data.Notify(GN_UPDATING_ON, -1, -1, false);
    QCOMPARE(model.rowCount(), 7);
}

void TestGraphData::nanStaysOutOfTheBounds()
{
    CGraphData data(2);
    data.AddGraph(0, "s", false, true, false);
    data.AddGraph(0, "nan only", false, true, false);
    CGraphProps* pGraph = data.GetGraph(0);
    // A point whose y is NaN gives the series no bounds at all.
    data.AddPoint(0, 0, qQNaN(), false);
    QVERIFY(!pGraph->HasBounds());
    // The second series holds only a NaN too, so the table has nothing to measure.
    data.AddPoint(1, 0, qQNaN(), false);
    double x1, x2, y1, y2;
    QVERIFY(!data.GetDataBounds(x1, x2, y1, y2));
    data.AddPoint(0, 1, 5, false);
    data.AddPoint(0, 2, qQNaN(), false);
    data.AddPoint(0, 3, -999, false);
    // An infinite y is left out of the bounds together with its x: the x range below ends at 3,
    // not 4.
    data.AddPoint(0, 4, qInf(), false);
    // A NaN x cannot be placed: it goes to the end and the series is no longer drawn by halving.
    data.AddPoint(0, qQNaN(), 1, false);
    QCOMPARE(pGraph->GetSize(), 6);
    QVERIFY(!pGraph->IsOrdered());
    QVERIFY(data.GetDataBounds(x1, x2, y1, y2));
    QCOMPARE(x1, 1.0);
    QCOMPARE(x2, 3.0);
    QCOMPARE(y1, -999.0);
    QCOMPARE(y2, 5.0);
    // Removing a real point recomputes the bounds from the rest, NaN still left out.
    data.RemovePoint(0, 3, false); // (3, -999)
    // Of the five points left only (1,5) counts: x 1..1, y 5..5.
    QVERIFY(data.GetDataBounds(x1, x2, y1, y2));
    QCOMPARE(y1, 5.0);
    QCOMPARE(x2, 1.0);
    // The value summary leaves NaN and infinity out as well: (0, NaN) (1, 5) (2, NaN) (4, inf).
    const SYRange r = pGraph->GetSummary().Range(pGraph->GetData(), 0, 4);
    QCOMPARE(r.dLow, 5.0);
    QCOMPARE(r.dHigh, 5.0);
}

void TestGraphData::summaryFollowsEveryChange()
{
    CGraphData data(1);
    data.AddGraph(0, "s", false, true, true);
    CGraphProps* pGraph = data.GetGraph(0);
    // Seeded, so each run draws the same values and spans.
    QRandomGenerator rng(7);
    // Draws 200 random spans and compares the summary with a plain scan of the same points.
    auto check = [&] {
        const CPointArray p = pGraph->GetData();
        const CPointSummary& summary = pGraph->GetSummary();
        for (int n = 0; n < 200; ++n) {
            // a is in 0..size-1 and b in a..size, so spans run from empty (a == b) to the whole
            // series; the series must hold points when this is called.
            const int a = int(rng.bounded(pGraph->GetSize()));
            const int b = a + int(rng.bounded(pGraph->GetSize() - a + 1));
            SYRange expected = EmptyYRange();
            for (int i = a; i < b; ++i)
                WidenYRange(expected, p[i].y);
            // Summary and scan must agree on emptiness and, when not empty, on both ends.
            const SYRange got = summary.Range(p, a, b);
            QCOMPARE(got.IsEmpty(), expected.IsEmpty());
            if (!expected.IsEmpty()) {
                QCOMPARE(got.dLow, expected.dLow);
                QCOMPARE(got.dHigh, expected.dHigh);
            }
        }
    };
    for (int i = 0; i < 6000; ++i)
        data.AddPoint(0, i, rng.bounded(100.0), false);
    check();
    for (int i = 0; i < 1000; ++i) // appended after a read
        data.AddPoint(0, 6000 + i, i % 500 == 0 ? qQNaN() : rng.bounded(100.0), false);
    check();
    // x -1 goes to index 0, so every summarized index after it shifts by one.
    data.AddPoint(0, -1, 1000, false); // at the front: everything after it moves
    data.AddPoint(0, 777.5, -1000, false);
    // Index 4321 takes y 5000, above every other value, together with a new x.
    data.SetPoint(0, 4321, 4320, 5000, false);
    data.RemovePoint(0, 5, false);
    check();
    while (pGraph->GetSize() > 10) // shrinking to below one block
        data.RemovePoint(0, pGraph->GetSize() - 1, false);
    check();
    // About a byte a point: a small part of the 16 the points take.
    data.ClearPoints(0, false);
    for (int i = 0; i < 100000; ++i)
        data.AddPoint(0, i, i % 7, false);
    // At most 16 / 10 = 1.6 bytes a point over 100000 points, a tenth of the points' own 16.
    QVERIFY(pGraph->GetSummary().GetBytes() <= qsizetype(pGraph->GetSize()) * 16 / 10);
}

// No widget is made here, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestGraphData)
#include "tst_graphdata.moc"
