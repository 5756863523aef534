/*
 * Checks the math behind the graph's rulers and tooltips without any widget: how tick spacing,
 * tick values and a display exponent are chosen for a value span, how numbers, captions and X
 * labels are written from them, how a tooltip is read from a label table, how CAxisProps formats
 * values, and how CRulerMap maps pixels to values and back. CLabelTable stands in for the label
 * table, so each expected string can be read off its row and column.
 */
#include "graph/axisprops.h"
#include "graph/graphmath.h"
#include "graph/graphprops.h"

#include <QtTest>

namespace {
// A label list shaped like the viewers' table: time text, then five channel values.
class CLabelTable : public QAbstractTableModel
{
public:
    // Six columns and any number of rows, made up on demand: column 0 holds a time text, the
    // others "c<column>r<row>".
    explicit CLabelTable(int nRows) : m_nRows(nRows) {}
    int rowCount(const QModelIndex& = QModelIndex()) const override { return m_nRows; }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 6; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only display text is answered; other roles get an empty QVariant.
        if (role != Qt::DisplayRole)
            return QVariant();
        // The day field is row / 60 + 1 and the minute field row % 60, two digits each: row 61
        // reads day 02, minute 01.
        if (index.column() == 0)
            return QStringLiteral("2026/03/%1 10:%2:00")
                .arg(index.row() / 60 + 1, 2, 10, QLatin1Char('0'))
                .arg(index.row() % 60, 2, 10, QLatin1Char('0'));
        return QStringLiteral("c%1r%2").arg(index.column()).arg(index.row());
    }

private:
    int m_nRows;
};
} // namespace

class TestGraphMath : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tickStepPicksFirstSeriesValueNotBelowSpan_data();
    void tickStepPicksFirstSeriesValueNotBelowSpan();
    void hundredAxisUsesExponentTwo();
    void tickValuesStartInsideSpanAndWalkToEnd_data();
    void tickValuesStartInsideSpanAndWalkToEnd();
    void collapsedAxisPutsEveryTickOnItsValue();
    void xLabelsOnEveryFifthOrThirdTick_data();
    void xLabelsOnEveryFifthOrThirdTick();
    void xLabelsSkipTicksWhoseNumberDoesNotFit();
    void tooltipListsShownChannelsOnly();
    void formatAxisValueKinds_data();
    void formatAxisValueKinds();
    void percentInUnitStaysLiteral();
    void mappingOfCollapsedRangeStaysFinite();
};

void TestGraphMath::tickStepPicksFirstSeriesValueNotBelowSpan_data()
{
    QTest::addColumn<int>("nTicks");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("dStep");
    // The span per tick is rounded up: 10 / 4 = 2.5 becomes 5, 10 / 10 = 1 stays 1, 1000 / 3 =
    // 333.3 becomes 500.
    QTest::newRow("0..10 over 4 ticks") << 4 << 0.0 << 10.0 << 5.0;
    QTest::newRow("0..10 over 10 ticks") << 10 << 0.0 << 10.0 << 1.0;
    // The step does not go under 0.1 in these rows: no ticks, or 0.05 over ten ticks, both give
    // 0.1.
    QTest::newRow("0..10 over no ticks") << 0 << 0.0 << 10.0 << 0.1;
    // The order of the ends does not matter: 10..0 gives the same step as 0..10.
    QTest::newRow("reversed span") << 4 << 10.0 << 0.0 << 5.0;
    QTest::newRow("tiny span floors at 0.1") << 10 << 0.0 << 0.05 << 0.1;
    QTest::newRow("1000 over 3 ticks") << 3 << 0.0 << 1000.0 << 500.0;
}

void TestGraphMath::tickStepPicksFirstSeriesValueNotBelowSpan()
{
    QFETCH(int, nTicks);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, dStep);
    QCOMPARE(TickStep(nTicks, a, b), dStep);
}

void TestGraphMath::hundredAxisUsesExponentTwo()
{
    // Ten ticks over 0..100 give a step of 10 and eleven values 0, 10 ... 100; exponent 2 makes
    // the numbers read in hundreds, so 100 is written "1.0".
    const SAxisTicks ticks = ComputeAxisTicks(0, 100, 10);
    QCOMPARE(ticks.nExponent, 2);
    QVERIFY(!ticks.aValues.empty());
    QCOMPARE(TickNumberText(ticks.aValues.front(), ticks.nExponent), QStringLiteral("0.0"));
    QCOMPARE(TickNumberText(ticks.aValues.back(), ticks.nExponent), QStringLiteral("1.0"));
    QCOMPARE(ticks.aValues.size(), size_t(11));
    QCOMPARE(ticks.aValues[5], 50.0);
    // The exponent is added to the Y caption as "E2"; exponent 0 leaves the caption as given.
    QVERIFY(YRulerCaption(QStringLiteral(", %"), ticks.nExponent).endsWith(QStringLiteral("E2")));
    QCOMPARE(YRulerCaption(QStringLiteral("T, C"), 0), QStringLiteral("T, C"));
}

void TestGraphMath::tickValuesStartInsideSpanAndWalkToEnd_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<int>("nTicks");
    QTest::addColumn<int>("nExponent");
    QTest::addColumn<QList<double>>("aValues");
    QTest::newRow("0..10 four ticks") << 0.0 << 10.0 << 4 << 1 << QList<double>{0, 5, 10};
    // 1.7 / 4 = 0.425 rounds up to a step of 0.5; the first multiple inside 0.3..2 is 0.5, and the
    // walk stops at 2.
    QTest::newRow("start between ticks")
        << 0.3 << 2.0 << 4 << 0 << QList<double>{0.5, 1.0, 1.5, 2.0};
    // Reversed: the values run from 10 down to 0.
    QTest::newRow("reversed axis walks down") << 10.0 << 0.0 << 2 << 1 << QList<double>{10, 5, 0};
    // A step of 0.05 is below one, so the exponent drops to -1.
    QTest::newRow("narrow span lowers exponent")
        << 5.0 << 5.1 << 2 << -1 << QList<double>{5.0, 5.05, 5.1};
    QTest::newRow("negative values")
        << -20.0 << 20.0 << 4 << 1 << QList<double>{-20, -10, 0, 10, 20};
}

void TestGraphMath::tickValuesStartInsideSpanAndWalkToEnd()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(int, nTicks);
    QFETCH(int, nExponent);
    QFETCH(QList<double>, aValues);
    const SAxisTicks ticks = ComputeAxisTicks(a, b, nTicks);
    QCOMPARE(ticks.nExponent, nExponent);
    QCOMPARE(qsizetype(ticks.aValues.size()), aValues.size());
    // Compared within 1e-9, since values like 5.05 have no exact binary form.
    for (qsizetype i = 0; i < aValues.size(); ++i)
        QVERIFY2(qAbs(ticks.aValues[size_t(i)] - aValues[i]) < 1e-9,
                 qPrintable(QString::number(ticks.aValues[size_t(i)])));
}

void TestGraphMath::collapsedAxisPutsEveryTickOnItsValue()
{
    // A zero span has no step: each requested tick sits on the one value, three for 0 and two for
    // 7.
    const SAxisTicks ticks = ComputeAxisTicks(0, 0, 3);
    QCOMPARE(ticks.aValues, (std::vector<double>{0, 0, 0}));
    const SAxisTicks ticks7 = ComputeAxisTicks(7, 7, 2);
    QCOMPARE(ticks7.aValues, (std::vector<double>{7, 7}));
}

void TestGraphMath::xLabelsOnEveryFifthOrThirdTick_data()
{
    QTest::addColumn<int>("nFormat");
    QTest::addColumn<QList<int>>("aRows");
    QTest::addColumn<QString>("strFirst");
    QTest::addColumn<QString>("strSecond");
    // Date and time labels go on every fifth tick, rows 0, 50, 100; date only or time only on
    // every third, rows 0, 30, 60, 90.
    QTest::newRow("date and time: every fifth, whole text")
        << 0 << QList<int>{0, 50, 100} << "2026/03/01 10:00:00"
        << "2026/03/01 10:50:00";
    // Row 30 still falls on the first day, so both date labels read alike.
    QTest::newRow("date only: every third, the date")
        << 1 << QList<int>{0, 30, 60, 90} << "2026/03/01"
        << "2026/03/01";
    QTest::newRow("time only: every third, the time")
        << 2 << QList<int>{0, 30, 60, 90} << "10:00:00"
        << "10:30:00";
}

void TestGraphMath::xLabelsOnEveryFifthOrThirdTick()
{
    QFETCH(int, nFormat);
    QFETCH(QList<int>, aRows);
    QFETCH(QString, strFirst);
    QFETCH(QString, strSecond);
    CLabelTable table(200);
    SAxisTicks ticks;
    ticks.nExponent = 1;
    // Ticks every 10 rows up to 100, eleven in all.
    for (int r = 0; r <= 100; r += 10)
        ticks.aValues.push_back(r);
    const auto aLabels = SelectXRulerLabels(ticks, nFormat, &table, nullptr);
    QList<int> aGot;
    for (const SXLabel& label : aLabels)
        aGot << label.nRow;
    QCOMPARE(aGot, aRows);
    QCOMPARE(aLabels[0].strText, strFirst);
    QCOMPARE(aLabels[1].strText, strSecond);
}

void TestGraphMath::xLabelsSkipTicksWhoseNumberDoesNotFit()
{
    CLabelTable table(200);
    SAxisTicks ticks;
    for (int r = 0; r <= 100; r += 10)
        ticks.aValues.push_back(r);
    // The callback gets a tick's index and text and says whether its number fits; refusing tick 0
    // leaves ticks 5 and 10, rows 50 and 100.
    const auto aLabels =
        SelectXRulerLabels(ticks, 0, &table, [](int nTick, const QString&) { return nTick != 0; });
    QCOMPARE(aLabels.size(), size_t(2));
    QCOMPARE(aLabels[0].nRow, 50);
    // Rows past the table's end are labelled with nothing rather than read out of bounds.
    CLabelTable shortTable(60);
    // Ticks 0, 5 and 10 give rows 0, 50 and 100; only row 100 lies beyond the 60 rows.
    const auto aShort = SelectXRulerLabels(ticks, 0, &shortTable, nullptr);
    QCOMPARE(aShort[2].strText, QString());
}

void TestGraphMath::tooltipListsShownChannelsOnly()
{
    CLabelTable table(100);
    const unsigned char aAll[5] = {1, 1, 1, 1, 1};
    // Row 61: the time from column 0 in format 0, a blank line, then one "name: cell" line per
    // shown channel, channel i reading column i + 1 under the names T, H, DP, P, S.
    QCOMPARE(BuildTooltipText(&table, 61, 0, aAll, 5),
             QStringLiteral("Time: 2026/03/02 10:01:00\n\nT: c1r61\nH: c2r61\nDP: c3r61\n"
                            "P: c4r61\nS: c5r61\n"));
    const unsigned char aSome[5] = {0, 1, 0, 0, 1};
    // The flags show channels 1 and 4 only, H and S; format 2 keeps the time, format 1 the date.
    QCOMPARE(BuildTooltipText(&table, 5, 2, aSome, 5),
             QStringLiteral("Time: 10:05:00\n\nH: c2r5\nS: c5r5\n"));
    QCOMPARE(BuildTooltipText(&table, 5, 1, aSome, 5),
             QStringLiteral("Time: 2026/03/01\n\nH: c2r5\nS: c5r5\n"));
}

void TestGraphMath::formatAxisValueKinds_data()
{
    QTest::addColumn<int>("nKind");
    QTest::addColumn<QString>("strText");
    QTest::newRow("kind 0 value") << 0 << "12.35";
    QTest::newRow("kind 1 value and unit") << 1 << "12.35 %";
    QTest::newRow("kind 2 title, value and unit") << 2 << "Humidity: 12.35 %";
    // Kinds other than 0, 1 and 2, negative ones included, give an empty string.
    QTest::newRow("unknown kind is empty") << 3 << "";
    QTest::newRow("negative kind is empty") << -1 << "";
}

void TestGraphMath::formatAxisValueKinds()
{
    QFETCH(int, nKind);
    QFETCH(QString, strText);
    CAxisProps props;
    props.Set(QStringLiteral("Humidity"), QStringLiteral("%"), 2);
    QCOMPARE(props.Format(12.345, nKind), strText);
}

void TestGraphMath::percentInUnitStaysLiteral()
{
    CAxisProps props;
    // A new CAxisProps has three decimals.
    QCOMPARE(props.GetPrecision(), 3);
    QCOMPARE(props.Format(1.0, 0), QStringLiteral("1.000"));
    // Percent signs in title and unit are text, not format codes, and print as they are.
    props.Set(QStringLiteral("%d%s"), QStringLiteral("%n"), 1);
    QCOMPARE(props.Format(2.26, 2), QStringLiteral("%d%s: 2.3 %n"));
    // GetFormat returns a printf-style pattern in which the unit's % is doubled to stay literal.
    QCOMPARE(props.GetFormat(1), QStringLiteral("%0.1f %%n"));
    // The caption is the title, a comma and the unit.
    QCOMPARE(props.GetCaption(), QStringLiteral("%d%s, %n"));
}

void TestGraphMath::mappingOfCollapsedRangeStaysFinite()
{
    CRulerMap map;
    // Pixels 0..99 all map to the value 5, and any value, however far off, maps to the first pixel
    // 0, so the result stays finite.
    map.Set(0, 99, 5, 5);
    QCOMPARE(map.PixelToValue(40), 5.0);
    QCOMPARE(map.ValueToPixelInt(5), 0);
    QCOMPARE(map.ValueToPixelInt(1e300), 0);
    // 100 pixels for 10 units: pixel 60 is value 5, and 5.09 lands at 60.9, cut to 60.
    map.Set(10, 110, 0, 10);
    QCOMPARE(map.PixelToValue(60), 5.0);
    QCOMPARE(map.ValueToPixelInt(5.09), 60);
    map.Set(0, 100, 0, 10);
    // -0.05 lands at -0.5, cut toward zero to 0.
    QCOMPARE(map.ValueToPixelInt(-0.05), 0); // toward zero, not down
}

QTEST_GUILESS_MAIN(TestGraphMath)
#include "tst_graphmath.moc"
