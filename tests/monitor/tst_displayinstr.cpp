/*
 * Exercises CDisplayInstr without a window. Each test sets its public fields directly, fills the
 * eight raw reading fields and calls Update, then checks the formatted texts, the sample counter,
 * the last chart point of each series and the Changed signal. The model string, temperature unit
 * and mode cycling are set before Update because the texts are rebuilt only there. Further tests
 * cover the chart's initial setup, the model rules for the pressure and speed boxes, going
 * offline, and the communication watchdog, whose interval and clock are shortened or fixed so its
 * warning can be awaited and compared exactly.
 */
#include "monitor/displayinstr.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Returned by the injected clock so the watchdog message has a known timestamp line.
const QDateTime FIXED_TIME(QDate(2026, 3, 1), QTime(10, 0, 0));

// Fills all eight raw fields in order. Positions past the end of `fields` become empty strings, so
// a short list models a reading that omits its trailing values and also clears anything left from
// an earlier call.
void SetFields(CDisplayInstr& instr, const QStringList& fields)
{
    for (int i = 0; i < 8; ++i)
        instr.m_strField[i] = i < fields.size() ? fields.at(i) : QString();
}

// The map is ordered by x, so the last entry is the newest point and its y is returned. NaN means
// the series has no points, which the caller treats as not plotted.
float LastY(const CDisplayInstr& instr, int series)
{
    const auto& points = instr.m_chart.GetSeries(series)->m_mapPoints;
    return points.empty() ? qQNaN() : points.rbegin()->second;
}

// A series counts as plotted once it holds at least one point.
bool Plotted(const CDisplayInstr& instr, int series)
{
    return !instr.m_chart.GetSeries(series)->m_mapPoints.empty();
}

} // namespace

class TestDisplayInstr : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Field positions, as the rows use them: 0 temperature, 1 relative humidity, 2 absolute
    // humidity, 3 mixing ratio, 4 dew point, 5 pressure, 6 speed in m/s, 7 speed in ft/min. `unit`
    // is cast to TemperatureUnit, with 0 giving a "  C" suffix, 1 "  F" and -1 none. The click
    // counts are applied as mode cycles before the reading.
    void updateBuildsTextsAndPlots_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("humClicks");
        QTest::addColumn<int>("speedClicks");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<float>>("ys"); // NaN: series not plotted

        // The plot expectations match whole units times 10 plus 500, so 23.7 gives 730 and -4.2
        // gives 460. Pressure is offset by 850 instead, so 1013.2 gives (1013 - 850) * 10 = 1630.
        const QStringList reading = {"23.7", "45.2",   "9.8",  "6.5",
                                     "11.1", "1013.2", "0.45", "88.6"};
        const float nan = qQNaN();
        QTest::newRow("four channels, Celsius")
            << "KT7300.1" << 0 << 0 << 0 << reading
            << QStringList{"23.7  C", "45.2 %", "11.1  C", "1013.2 mBar", ""}
            << QList<float>{730, 950, 610, 1630, nan};
        // An empty model still has pressure. The text is shown as received with no unit
        // conversion: 74.6 stays 74.6, only the suffix changes.
        QTest::newRow("empty model has pressure, Fahrenheit")
            << "" << 1 << 0 << 0 << QStringList{"74.6", "45.2", "9.8", "6.5", "52.0", "1013.2"}
            << QStringList{"74.6  F", "45.2 %", "52.0  F", "1013.2 mBar", ""}
            << QList<float>{1240, 950, 1020, 1630, nan};
        QTest::newRow("unit not reported: no suffix")
            << "KT7300.1" << -1 << 0 << 0 << reading
            << QStringList{"23.7", "45.2 %", "11.1", "1013.2 mBar", ""}
            << QList<float>{730, 950, 610, 1630, nan};
        QTest::newRow("KT7300.3 has no pressure")
            << "KT7300.3" << 0 << 0 << 0 << reading
            << QStringList{"23.7  C", "45.2 %", "11.1  C", "", ""}
            << QList<float>{730, 950, 610, nan, nan};
        QTest::newRow("KT7300.2 air speed in m/s")
            << "KT7300.2" << 0 << 0 << 0 << reading
            << QStringList{"23.7  C", "45.2 %", "11.1  C", "1013.2 mBar", "0.45 m/s"}
            << QList<float>{730, 950, 610, 1630, 500};
        QTest::newRow("KT7300.2 air speed in ft/min")
            << "KT7300.2" << 1 << 0 << 1 << reading
            << QStringList{"23.7  F", "45.2 %", "11.1  F", "1013.2 mBar", "88.6 ft/min"}
            << QList<float>{730, 950, 610, 1630, 9300};
        // Seven fields leave the ft/min one empty. Its text becomes ---, and the speed line gets
        // 500, the same as a zero reading.
        QTest::newRow("empty ft/min field shows ---")
            << "KT7300.2" << 0 << 0 << 1 << reading.mid(0, 7)
            << QStringList{"23.7  C", "45.2 %", "11.1  C", "1013.2 mBar", "--- ft/min"}
            << QList<float>{730, 950, 610, 1630, 500};
        // Two speed clicks return to m/s, so the speed mode cycles between m/s and ft/min.
        QTest::newRow("speed mode wraps back to m/s")
            << "KT7300.2" << 0 << 0 << 2 << reading
            << QStringList{"23.7  C", "45.2 %", "11.1  C", "1013.2 mBar", "0.45 m/s"}
            << QList<float>{730, 950, 610, 1630, 500};
        // The speed channel follows the exact, case-sensitive model text. The clicks still happen,
        // but no speed text or point appears.
        QTest::newRow("lower-case model is a four-channel instrument")
            << "kt7300.2" << 0 << 0 << 1 << reading
            << QStringList{"23.7  C", "45.2 %", "11.1  C", "1013.2 mBar", ""}
            << QList<float>{730, 950, 610, 1630, nan};
        QTest::newRow("absolute humidity")
            << "KT7300.1" << 0 << 1 << 0 << reading
            << QStringList{"23.7  C", "9.8 g/m3", "11.1  C", "1013.2 mBar", ""}
            << QList<float>{730, 590, 610, 1630, nan};
        QTest::newRow("mixing ratio after two clicks")
            << "KT7300.1" << 0 << 2 << 0 << reading
            << QStringList{"23.7  C", "6.5 g/Kg", "11.1  C", "1013.2 mBar", ""}
            << QList<float>{730, 560, 610, 1630, nan};
        // Three humidity clicks return to relative humidity, so the cycle is %, g/m3, g/Kg.
        QTest::newRow("humidity mode wraps after three clicks")
            << "KT7300.1" << 0 << 3 << 0 << reading
            << QStringList{"23.7  C", "45.2 %", "11.1  C", "1013.2 mBar", ""}
            << QList<float>{730, 950, 610, 1630, nan};
        // Below zero the plot goes negative: -62.0 gives -62 * 10 + 500 = -120, and 850.9 mBar
        // lands exactly on 0.
        QTest::newRow("cold reading plots below the chart")
            << "KT7300.1" << 0 << 0 << 0
            << QStringList{"-62.0", "5.0", "0.1", "0.2", "-4.2", "850.9"}
            << QStringList{"-62.0  C", "5.0 %", "-4.2  C", "850.9 mBar", ""}
            << QList<float>{-120, 550, 460, 0, nan};
        // Non-numeric text is displayed verbatim with its unit and plotted as the value 0. That is
        // 500 on most lines and (0 - 850) * 10 = -8500 on pressure.
        QTest::newRow("status texts are shown as received and plot as 0")
            << "KT7300.2" << 0 << 0 << 0
            << QStringList{"_err", "_ofl", "", "", "---", "---- --", "_und", ""}
            << QStringList{"_err  C", "_ofl %", "---  C", "---- -- mBar", "_und m/s"}
            << QList<float>{500, 500, 500, -8500, 500};
        // Only the plot is limited: the text keeps every digit while the temperature point is held
        // at CHART_VALUE_LIMIT. A pressure of 1 gives (1 - 850) * 10 = -8490.
        QTest::newRow("a huge number is clamped on the plot")
            << "KT7300.1" << 0 << 0 << 0 << QStringList{"99999999999", "1", "1", "1", "1", "1"}
            << QStringList{"99999999999  C", "1 %", "1  C", "1 mBar", ""}
            << QList<float>{float(CHART_VALUE_LIMIT), 510, 510, -8490, nan};
    }

    // Applies the row's setup in the order the instrument needs it, then takes one reading.
    // Exactly one Changed emission and a sample count of 1 are expected, and each plotted point
    // must sit at x = 1.
    void updateBuildsTextsAndPlots()
    {
        QFETCH(QString, model);
        QFETCH(int, unit);
        QFETCH(int, humClicks);
        QFETCH(int, speedClicks);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, texts);
        QFETCH(QList<float>, ys);

        CDisplayInstr instr;
        instr.m_strModel = model;
        instr.m_nTempUnit = TemperatureUnit(unit);
        for (int i = 0; i < humClicks; ++i)
            instr.CycleHumidityMode();
        for (int i = 0; i < speedClicks; ++i)
            instr.CycleSpeedMode();
        SetFields(instr, fields);
        // The spy is attached after the mode cycling and field setup, so only what Update emits is
        // counted.
        QSignalSpy changed(&instr, &CDisplayInstr::Changed);
        instr.Update();

        QCOMPARE(changed.count(), 1);
        QCOMPARE(instr.m_nSample, 1);
        const QStringList shown = {instr.m_strTemp, instr.m_strHum, instr.m_strDew,
                                   instr.m_strPress, instr.m_strSpeed};
        QCOMPARE(shown, texts);
        // ys is indexed by series id minus one; a NaN entry demands that the series stayed empty.
        for (int series = SERIES_TEMPERATURE; series <= SERIES_SPEED; ++series) {
            const float expected = ys.at(series - 1);
            if (qIsNaN(expected)) {
                QVERIFY2(!Plotted(instr, series), qPrintable(QString::number(series)));
            } else {
                QCOMPARE(LastY(instr, series), expected);
                QCOMPARE(instr.m_chart.GetSeries(series)->m_mapPoints.rbegin()->first, 1.f);
            }
        }
    }

    // Cycling the mode leaves the current text alone. The new unit appears only when the next
    // Update rebuilds it, and that reading also plots 6.0 as 560 at x = 2.
    void modeChangeShowsOnlyAtTheNextReading()
    {
        CDisplayInstr instr;
        instr.m_nTempUnit = TEMP_UNIT_CELSIUS;
        SetFields(instr, {"20.0", "50.0", "8.0", "6.0", "9.0", "1000.0"});
        instr.Update();
        instr.CycleHumidityMode();
        instr.CycleHumidityMode();
        QCOMPARE(instr.m_strHum, QStringLiteral("50.0 %"));
        instr.Update();
        QCOMPARE(instr.m_strHum, QStringLiteral("6.0 g/Kg"));
        QCOMPARE(instr.m_nSample, 2);
        QCOMPARE(instr.m_chart.GetSeries(SERIES_HUMIDITY)->m_mapPoints.at(2.f), 560.f);
    }

    // A reading far out of range is shown as received; its plot is clamped, and once it has
    // left the history the scale is the other lines' again.
    void farOutOfRangeReadingIsClampedAndForgotten()
    {
        CDisplayInstr instr;
        instr.m_nTempUnit = TEMP_UNIT_CELSIUS;
        instr.m_strModel = QStringLiteral("KT7300.2");
        // The signal carries the new y range; its second argument is the upper bound, checked
        // against the limit below.
        QSignalSpy yRange(&instr.m_chart, &CScrollChartBase::YRangeNotified);
        const QString huge = QStringLiteral("2222222222");
        SetFields(instr, {huge, huge, huge, huge, huge, huge, huge, huge});
        instr.Update();
        QCOMPARE(instr.m_strTemp, huge + QStringLiteral("  C"));
        QCOMPARE(instr.m_strSpeed, huge + QStringLiteral(" m/s"));
        QCOMPARE(double(instr.m_chart.m_fYMax), CHART_VALUE_LIMIT);
        QVERIFY(yRange.count() >= 1);
        QCOMPARE(yRange.last().at(1).toInt(), int(CHART_VALUE_LIMIT));
        // Feeding m_nMaxPoints ordinary readings pushes the clamped points out of the history.
        // After that, the y maximum is recomputed from the remaining points rather than kept at
        // the old peak.
        for (int i = 0; i < instr.m_chart.m_nMaxPoints; ++i) {
            SetFields(instr, {"20.0", "50.0", "8.0", "6.0", "9.0", "1000.0", "0.50", "98.4"});
            instr.Update();
        }
        QCOMPARE(instr.m_chart.m_fYMax, 1500.f); // (1000 - 850) * 10, the pressure line
    }

    // Checks the chart as the constructor leaves it: a y range of -300 to 0, a 1000-wide x view,
    // grid and notifications on, and a black background. It also checks five visible, solid,
    // one-pixel series with ids 1 to 5, each with its own colour and without marks.
    void chartIsConfiguredForTheWindow()
    {
        CDisplayInstr instr;
        const CScrollChart<float>& chart = instr.m_chart;
        QCOMPARE(chart.m_fYMin, -300.f);
        QCOMPARE(chart.m_fYMax, 0.f);
        QCOMPARE(chart.m_fXMax, 1000.f);
        QCOMPARE(chart.m_fXWidth, 1000.f);
        QCOMPARE(chart.m_nXGrid, 20);
        QCOMPARE(chart.m_nYGrid, 10);
        QCOMPARE(chart.m_nMaxPoints, 1500);
        QCOMPARE(chart.m_bNotify, true);
        QCOMPARE(chart.m_bGrid, true);
        QCOMPARE(chart.m_crBack, ChartRgb(0, 0, 0));
        const ChartColor colors[] = {ChartRgb(0, 255, 255), ChartRgb(255, 0, 0),
                                     ChartRgb(0, 255, 0), ChartRgb(255, 255, 0),
                                     ChartRgb(255, 0, 255)};
        for (int id = 1; id <= 5; ++id) {
            const SChartSeries<float>* series = chart.GetSeries(id);
            QVERIFY(series);
            QCOMPARE(series->m_crColor, colors[id - 1]);
            QCOMPARE(series->m_nPenStyle, int(CHART_PEN_SOLID));
            QCOMPARE(series->m_nPenWidth, 1);
            QVERIFY(!series->m_bMarks);
            QVERIFY(series->m_bVisible);
        }
    }

    // Pressure is off only for KT7300.3 and speed is on only for KT7300.2. Any other text, empty
    // included, gets pressure without speed.
    void modelRulesEnableBoxes_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("pressure");
        QTest::addColumn<bool>("speed");
        QTest::newRow("KT7300.2") << "KT7300.2" << true << true;
        QTest::newRow("KT7300.3") << "KT7300.3" << false << false;
        QTest::newRow("other") << "KT7300.1" << true << false;
        QTest::newRow("empty") << "" << true << false;
    }

    void modelRulesEnableBoxes()
    {
        QFETCH(QString, model);
        CDisplayInstr instr;
        instr.m_strModel = model;
        QTEST(instr.IsPressureEnabled(), "pressure");
        QTEST(instr.IsSpeedEnabled(), "speed");
    }

    // Going offline prefixes the title, sets every value text to --- and disables setup. It keeps
    // the sample count, the plotted history and the running watchdog.
    void offlineShowsPlaceholdersAndKeepsTheRest()
    {
        CDisplayInstr instr;
        instr.m_strModel = QStringLiteral("KT7300.3");
        instr.m_nTempUnit = TEMP_UNIT_CELSIUS;
        instr.SetTitle(QStringLiteral("Instr. Lab (addr 007)"));
        instr.EnableSetup(true);
        SetFields(instr, {"21.0", "40.0", "1", "1", "7.0"});
        instr.Update();
        const int sample = instr.m_nSample;
        instr.SetOffline();
        QCOMPARE(instr.GetTitle(), QStringLiteral("OFFLINE - Instr. Lab (addr 007)"));
        for (const QString* text : {&instr.m_strTemp, &instr.m_strHum, &instr.m_strDew,
                                    &instr.m_strPress, &instr.m_strSpeed})
            QCOMPARE(*text, QStringLiteral("---"));
        QVERIFY(!instr.IsSetupEnabled());
        QCOMPARE(instr.m_nSample, sample);
        QCOMPARE(int(instr.m_chart.GetSeries(SERIES_TEMPERATURE)->m_mapPoints.size()), 1);
        QVERIFY(instr.IsWatchdogActive());
    }

    // The default interval is 1200000 ms. Shortened to 30 ms, the watchdog fires once, stores its
    // message in m_aMessages and stops; the 100 ms wait shows it does not repeat, and only an
    // Update arms it again. The address is printed with three digits, 7 as 007.
    void watchdogWarnsOncePerSilence()
    {
        CDisplayInstr instr;
        QCOMPARE(instr.GetWatchdogInterval(), 1200000);
        QVERIFY(instr.IsWatchdogActive());
        instr.SetClock([] { return FIXED_TIME; });
        instr.m_nAddress = 7;
        instr.m_strUserCode = QStringLiteral("Lab 1");
        instr.m_strSerialNum = QStringLiteral("A12345");
        instr.SetWatchdogIntervalForTest(30);
        QSignalSpy warning(&instr, &CDisplayInstr::CommunicationWarning);
        QVERIFY(warning.wait(2000));
        const QString expected = QStringLiteral("WARNING: Comunication interrupded.\n"
                                                "2026/03/01 10:00:00\n\nInstr: Lab 1\nAddr:007\n"
                                                "Serial Num:A12345");
        QCOMPARE(warning.first().first().toString(), expected);
        QCOMPARE(instr.m_aMessages, QStringList{expected});
        QVERIFY(!instr.IsWatchdogActive());
        QTest::qWait(100);
        QCOMPARE(warning.count(), 1);
        // A reading starts the period again.
        instr.Update();
        QVERIFY(instr.IsWatchdogActive());
        QVERIFY(warning.wait(2000));
        QCOMPARE(instr.m_aMessages.size(), 2);
    }

    // Six readings 30 ms apart each restart the 80 ms period, so it never runs out.
    void readingsKeepTheWatchdogQuiet()
    {
        CDisplayInstr instr;
        instr.SetWatchdogIntervalForTest(80);
        QSignalSpy warning(&instr, &CDisplayInstr::CommunicationWarning);
        for (int i = 0; i < 6; ++i) {
            QTest::qWait(30);
            instr.Update();
        }
        QCOMPARE(warning.count(), 0);
    }

    // RequestSetup emits SetupRequested with the instrument's address as its argument.
    void setupButtonAsksForTheAddress()
    {
        CDisplayInstr instr;
        instr.m_nAddress = 12;
        QSignalSpy setup(&instr, &CDisplayInstr::SetupRequested);
        instr.RequestSetup();
        QCOMPARE(setup.count(), 1);
        QCOMPARE(setup.first().first().toInt(), 12);
    }
};

QTEST_GUILESS_MAIN(TestDisplayInstr)
#include "tst_displayinstr.moc"
