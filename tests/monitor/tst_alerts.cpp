/*
 * Tests the alert checks of CDisplayInstr. Each reading is set as eight text fields, and Update()
 * compares the enabled checks with limits stored as integers: tenths for temperature, humidity,
 * dew point and pressure, hundredths for air speed. A crossing adds a message stamped by the
 * pinned clock and sets m_bAlertPending, and the check stays latched in m_bRaised until
 * ResetAlerts. The cases cover each check's bit and message, strict limits, status texts, model
 * rules, Fahrenheit readings and a comma-decimal locale.
 */
#include "../support/commalocale.h"
#include "monitor/displayinstr.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The stamp the clock pinned by Prepare produces; it prefixes every alert message.
const QString T = QStringLiteral("2026/03/01 10:00:00");

// A KT7300.2 in Celsius with quiet readings and every limit far away.
void Prepare(CDisplayInstr& instr)
{
    instr.SetClock([] { return QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)); });
    instr.m_strModel = QStringLiteral("KT7300.2");
    instr.m_nTempUnit = TEMP_UNIT_CELSIUS;
    // In tenths, -400 and 600 put the temperature limits at -40.0 and 60.0, far from the quiet
    // 20.0. Pressure 5000 and 20000 mean 500.0 and 2000.0, and speed 5000 means 50.00 m/s.
    instr.m_nAlertLevel[ALERT_D_TEMP_LOW] = -400;
    instr.m_nAlertLevel[ALERT_E_TEMP_HIGH] = 600;
    instr.m_nAlertLevel[ALERT_F_HUM_LOW] = 0;
    instr.m_nAlertLevel[ALERT_G_HUM_HIGH] = 1000;
    instr.m_nAlertLevel[ALERT_H_DEW_LOW] = -400;
    instr.m_nAlertLevel[ALERT_I_DEW_HIGH] = 600;
    instr.m_nAlertLevel[ALERT_L_PRESS_LOW] = 5000;
    instr.m_nAlertLevel[ALERT_M_PRESS_HIGH] = 20000;
    instr.m_nAlertLevel[ALERT_O_SPEED_LOW] = 0;
    instr.m_nAlertLevel[ALERT_P_SPEED_HIGH] = 5000;
}

void Read(CDisplayInstr& instr, const QStringList& fields)
{
    // Fields beyond those given are emptied, so nothing from an earlier reading is left before
    // Update parses them.
    for (int i = 0; i < 8; ++i)
        instr.m_strField[i] = i < fields.size() ? fields.at(i) : QString();
    instr.Update();
}

// The checks use index 0 for temperature, 1 humidity, 4 dew point, 5 pressure and 6 air speed.
// Each quiet value lies inside every limit Prepare sets.
const QStringList QUIET = {"20.0", "50.0", "8.0", "6.0", "10.0", "1000.0", "1.00", "196.9"};

// One alert check: its enable bit, its limit slot and level, the reading field set to value,
// and the message expected (none when empty).
void AddAlertColumns()
{
    QTest::addColumn<int>("bit");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
}

// Prepared, with these enable bits and one limit moved close.
void Arm(CDisplayInstr& instr, int bits, int slot, int level)
{
    Prepare(instr);
    // Enable bits used by the rows: 0x0001 speed high, 0x0002 speed low, 0x0008 pressure high,
    // 0x0010 pressure low, 0x0020 dew high, 0x0040 dew low, 0x0080 humidity high, 0x0100 humidity
    // low, 0x0200 temperature high, 0x0400 temperature low.
    instr.m_wAlertStatus = quint16(bits);
    instr.m_nAlertLevel[slot] = level;
}

// The quiet reading with one field changed.
QStringList QuietBut(int field, const QString& value)
{
    QStringList fields = QUIET;
    fields[field] = value;
    return fields;
}

} // namespace

class TestAlerts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachCheckFiresWithItsMessage_data()
    {
        AddAlertColumns();
        // Level 250 is 25.0 in tenths, and 25.1 lies above it.
        QTest::newRow("high temperature") << 0x0200 << int(ALERT_E_TEMP_HIGH) << 250 << 0 << "25.1"
                                          << T + ": High Temperature Alert (Val=25.1 - Limit=25.0)";
        QTest::newRow("low temperature") << 0x0400 << int(ALERT_D_TEMP_LOW) << -125 << 0 << "-12.6"
                                         << T + ": Low Temperature Alert (Val=-12.6 - Limit=-12.5)";
        QTest::newRow("high humidity") << 0x0080 << int(ALERT_G_HUM_HIGH) << 800 << 1 << "80.5"
                                       << T + ": High Humidity Alert (Val=80.5 - Limit=80.0)";
        // The status text '_ofl' counts as 0, below the 10.0 limit, and the message quotes the
        // text as read.
        QTest::newRow("low humidity reads a status text as 0")
            << 0x0100 << int(ALERT_F_HUM_LOW) << 100 << 1 << "_ofl"
            << T + ": Low Humidity Alert (Val=_ofl - Limit=10.0)";
        QTest::newRow("high dew point")
            << 0x0020 << int(ALERT_I_DEW_HIGH) << 150 << 4 << "15.2"
            << T + ": High Dew Point Temperature Alert (Val=15.2 - Limit=15.0)";
        QTest::newRow("low dew point")
            << 0x0040 << int(ALERT_H_DEW_LOW) << 0 << 4 << "-0.1"
            << T + ": Low Dew Point Temperature Alert (Val=-0.1 - Limit=0.0)";
        QTest::newRow("high pressure")
            << 0x0008 << int(ALERT_M_PRESS_HIGH) << 10200 << 5 << "1020.1"
            << T + ": High Pressure Alert (Val=1020.1 - Limit=1020.0)";
        QTest::newRow("low pressure") << 0x0010 << int(ALERT_L_PRESS_LOW) << 9800 << 5 << "979.9"
                                      << T + ": Low Pressure Alert (Val=979.9 - Limit=980.0)";
        // Air speed limits are in hundredths: 150 is 1.50 and 25 is 0.25.
        QTest::newRow("high air speed") << 0x0001 << int(ALERT_P_SPEED_HIGH) << 150 << 6 << "1.51"
                                        << T + ": High Wind Alert (Val=1.51 - Limit=1.50)";
        QTest::newRow("low air speed") << 0x0002 << int(ALERT_O_SPEED_LOW) << 25 << 6 << "0.20"
                                       << T + ": Low Wind Alert (Val=0.20 - Limit=0.25)";
    }

    void eachCheckFiresWithItsMessage()
    {
        QFETCH(int, bit);
        QFETCH(int, slot);
        QFETCH(int, level);
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // Every other bit set too: only this check may fire.
        CDisplayInstr instr;
        // 0x07FB sets every enable bit the rows use (0x0001 to 0x0400 except 0x0004), together
        // with 0x8000.
        Arm(instr, 0x07FB | 0x8000, slot, level);
        Read(instr, QUIET);
        // The quiet reading must raise nothing first, so any later message can only come from the
        // changed field.
        QVERIFY(instr.m_aMessages.isEmpty());
        QVERIFY(!instr.m_bAlertPending);
        const QStringList fields = QuietBut(field, value);
        Read(instr, fields);
        QCOMPARE(instr.m_aMessages, QStringList{message});
        QCOMPARE(instr.m_bAlertPending, true);
        // Latched: the same condition adds nothing more.
        Read(instr, fields);
        QCOMPARE(instr.m_aMessages.size(), 1);

        // Without its enable bit the check stays silent.
        CDisplayInstr disabled;
        // Clearing only this row's bit, with the same limit and reading, must leave the check
        // silent.
        Arm(disabled, (0x07FB | 0x8000) & ~bit, slot, level);
        Read(disabled, fields);
        QVERIFY(disabled.m_aMessages.isEmpty());
    }

    // On a comma-decimal desktop "25.3" must still read as 25.3: read as 25 the alert is
    // missed, and every air speed under 1 m/s reads 0 and raises a false low-wind alert.
    void checksIgnoreACommaDecimalDesktop()
    {
        CCommaDecimalLocale comma;
        if (!comma.IsActive())
            QSKIP("no comma-decimal locale on this system (scripts/install-deps.sh makes one)");
        CDisplayInstr instr;
        Arm(instr, ALERT_BIT_TEMP_HIGH | ALERT_BIT_SPEED_LOW, ALERT_E_TEMP_HIGH, 250);
        // The low-wind limit of 30 is 0.30 m/s. A reading of 0.45 stays above it, but read as 0 it
        // would fall below.
        instr.m_nAlertLevel[ALERT_O_SPEED_LOW] = 30;
        Read(instr, QuietBut(6, QStringLiteral("0.45")));
        QVERIFY(instr.m_aMessages.isEmpty());
        QCOMPARE(instr.m_strSpeed, QStringLiteral("0.45 m/s"));
        Read(instr, QuietBut(0, QStringLiteral("25.3")));
        QCOMPARE(instr.m_aMessages,
                 QStringList{T + ": High Temperature Alert (Val=25.3 - Limit=25.0)"});
        // The displayed text keeps the point as well.
        QCOMPARE(instr.m_strTemp, QStringLiteral("25.3  C"));
        Read(instr, QuietBut(6, QStringLiteral("0.25")));
        QCOMPARE(instr.m_aMessages.last(), T + ": Low Wind Alert (Val=0.25 - Limit=0.30)");
    }

    void limitItselfDoesNotRaise()
    {
        CDisplayInstr instr;
        // An alert needs the value strictly beyond the limit. 25.0 against 25.0 raises nothing,
        // 25.1 raises, and 30.0 while latched adds no second message.
        Arm(instr, ALERT_BIT_TEMP_HIGH, ALERT_E_TEMP_HIGH, 250);
        QStringList fields = QuietBut(0, QStringLiteral("25.0"));
        Read(instr, fields);
        QVERIFY(instr.m_aMessages.isEmpty());
        QVERIFY(!instr.IsLedOn());
        fields[0] = QStringLiteral("25.1");
        Read(instr, fields);
        QCOMPARE(instr.m_aMessages,
                 QStringList{T + ": High Temperature Alert (Val=25.1 - Limit=25.0)"});
        QVERIFY(instr.IsLedOn());
        fields[0] = QStringLiteral("30.0");
        Read(instr, fields);
        QCOMPARE(instr.m_aMessages.size(), 1);
    }

    void noValueNeverRaises()
    {
        CDisplayInstr instr;
        Prepare(instr);
        // 0x07FF enables every check bit from 0x0001 to 0x0400.
        instr.m_wAlertStatus = 0x07FF;
        // Limits that every number would cross.
        for (int slot = 0; slot < ALERT_LEVEL_WINDOW_SLOTS; ++slot)
            instr.m_nAlertLevel[slot] = 0;
        instr.m_nAlertLevel[ALERT_D_TEMP_LOW] = 100000;
        instr.m_nAlertLevel[ALERT_F_HUM_LOW] = 100000;
        instr.m_nAlertLevel[ALERT_H_DEW_LOW] = 100000;
        instr.m_nAlertLevel[ALERT_L_PRESS_LOW] = 100000;
        instr.m_nAlertLevel[ALERT_O_SPEED_LOW] = 100000;
        // '---' yields no value, so nothing is raised even though every limit would be crossed by
        // any number.
        Read(instr, {"---", "---", "---", "---", "---", "---", "---", "---"});
        QVERIFY(instr.m_aMessages.isEmpty());
        QVERIFY(!instr.m_bAlertPending);
    }

    void pressureFreeModelNeverChecksPressure()
    {
        CDisplayInstr instr;
        Prepare(instr);
        instr.m_strModel = QStringLiteral("KT7300.3");
        instr.m_wAlertStatus = ALERT_BIT_PRESS_HIGH | ALERT_BIT_PRESS_LOW;
        instr.m_nAlertLevel[ALERT_M_PRESS_HIGH] = 100;
        instr.m_nAlertLevel[ALERT_L_PRESS_LOW] = 20000;
        // A high limit of 10.0 and a low limit of 2000.0 would each be crossed by 1000.0 or 0, yet
        // the KT7300.3 checks no pressure.
        Read(instr, {"20.0", "50.0", "8.0", "6.0", "10.0", "1000.0"});
        Read(instr, {"20.0", "50.0", "8.0", "6.0", "10.0", "0"});
        QVERIFY(instr.m_aMessages.isEmpty());
    }

    void speedLatchesAreClearedOnOtherModels()
    {
        CDisplayInstr instr;
        // The high-speed limit of 0 would be crossed by the quiet 1.00 m/s. On a KT7300.1 the
        // speed checks are skipped and their latches reset to 0.
        Arm(instr, ALERT_BIT_SPEED_HIGH | ALERT_BIT_SPEED_LOW, ALERT_P_SPEED_HIGH, 0);
        instr.m_strModel = QStringLiteral("KT7300.1");
        instr.m_bRaised[CHECK_SPEED_HIGH] = 1;
        instr.m_bRaised[CHECK_SPEED_LOW] = 1;
        Read(instr, QUIET);
        QCOMPARE(instr.m_bRaised[CHECK_SPEED_HIGH], 0);
        QCOMPARE(instr.m_bRaised[CHECK_SPEED_LOW], 0);
        QVERIFY(instr.m_aMessages.isEmpty());
    }

    void resetWhileTheConditionHoldsRaisesAgain()
    {
        CDisplayInstr instr;
        Arm(instr, ALERT_BIT_TEMP_HIGH, ALERT_E_TEMP_HIGH, 250);
        const QStringList hot = QuietBut(0, QStringLiteral("26.0"));
        Read(instr, hot);
        // ResetAlerts clears the pending flag and the latches and logs its own message, with no
        // colon after the stamp. The same hot reading then raises the alert again.
        instr.ResetAlerts();
        QCOMPARE(instr.m_bAlertPending, false);
        QCOMPARE(instr.m_bRaised[CHECK_TEMP_HIGH], 0);
        Read(instr, hot);
        const QString alert = T + ": High Temperature Alert (Val=26.0 - Limit=25.0)";
        QCOMPARE(instr.m_aMessages, QStringList({alert, T + " Reset all alerts by user", alert}));
        QCOMPARE(instr.m_bAlertPending, true);
    }

    void ledFlashesAtEveryReadingUntilReset()
    {
        CDisplayInstr instr;
        // The humidity high limit of 100 is 10.0, so the quiet 50.0 raises an alert at once.
        Arm(instr, ALERT_BIT_HUM_HIGH, ALERT_G_HUM_HIGH, 100);
        QSignalSpy led(&instr, &CDisplayInstr::LedChanged);
        Read(instr, QUIET);
        QVERIFY(instr.IsLedOn());
        // Each flash turns the LED off again within two seconds, and LedChanged reports it.
        QVERIFY(led.wait(2000)); // off again after the flash
        QVERIFY(!instr.IsLedOn());
        // A latched alert that has not been reset flashes the LED again at each reading.
        Read(instr, QUIET); // latched, but still unacknowledged
        QVERIFY(instr.IsLedOn());
        QVERIFY(led.wait(2000));
        instr.ResetAlerts();
        // After the reset, and with the bits cleared, a reading leaves the LED off.
        instr.m_wAlertStatus = 0;
        Read(instr, QUIET);
        QVERIFY(!instr.IsLedOn());
    }

    void fahrenheitReadingsMeetCelsiusLimits_data()
    {
        AddAlertColumns();
        // 25.0 degC is 77.0 degF; -12.5 degC is 9.5 degF.
        QTest::newRow("at the limit")
            << 0x0200 << int(ALERT_E_TEMP_HIGH) << 250 << 0 << "77.0" << QString();
        QTest::newRow("just above") << 0x0200 << int(ALERT_E_TEMP_HIGH) << 250 << 0 << "77.1"
                                    << T + ": High Temperature Alert (Val=77.1 - Limit=77.0)";
        QTest::newRow("below a negative low limit")
            << 0x0400 << int(ALERT_D_TEMP_LOW) << -125 << 0 << "9.4"
            << T + ": Low Temperature Alert (Val=9.4 - Limit=9.5)";
        // The dew limit of 100 is 10.0 degC, or 50.0 degF, and the message shows the limit in
        // Fahrenheit.
        QTest::newRow("dew point")
            << 0x0020 << int(ALERT_I_DEW_HIGH) << 100 << 4 << "50.1"
            << T + ": High Dew Point Temperature Alert (Val=50.1 - Limit=50.0)";
        // Humidity limits are compared as stored, 500 meaning 50.0, whatever the temperature unit.
        QTest::newRow("humidity is not converted")
            << 0x0080 << int(ALERT_G_HUM_HIGH) << 500 << 1 << "50.1"
            << T + ": High Humidity Alert (Val=50.1 - Limit=50.0)";
    }

    void fahrenheitReadingsMeetCelsiusLimits()
    {
        QFETCH(int, bit);
        QFETCH(int, slot);
        QFETCH(int, level);
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        CDisplayInstr instr;
        Arm(instr, bit, slot, level);
        // Limits stay stored in Celsius tenths; only the unit of the reading changes.
        instr.m_nTempUnit = TEMP_UNIT_FAHRENHEIT;
        Read(instr, QuietBut(field, value));
        QCOMPARE(instr.m_aMessages, message.isEmpty() ? QStringList() : QStringList{message});
    }

    void typedLimitsAreStoredAsTheInstrumentKeepsThem_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<double>("typed");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("stored");
        QTest::newRow("Celsius") << int(ALERT_E_TEMP_HIGH) << 25.0 << 0 << 250;
        QTest::newRow("Fahrenheit") << int(ALERT_E_TEMP_HIGH) << 77.0 << 1 << 250;
        QTest::newRow("boiling in Fahrenheit") << int(ALERT_I_DEW_HIGH) << 212.0 << 1 << 1000;
        QTest::newRow("negative Celsius") << int(ALERT_D_TEMP_LOW) << -12.5 << 0 << -125;
        QTest::newRow("negative Fahrenheit") << int(ALERT_H_DEW_LOW) << 9.5 << 1 << -125;
        QTest::newRow("humidity ignores the unit") << int(ALERT_G_HUM_HIGH) << 55.5 << 1 << 555;
        QTest::newRow("pressure") << int(ALERT_M_PRESS_HIGH) << 1020.5 << 0 << 10205;
        QTest::newRow("air speed") << int(ALERT_P_SPEED_HIGH) << 1.5 << 0 << 150;
    }

    void typedLimitsAreStoredAsTheInstrumentKeepsThem()
    {
        QFETCH(int, slot);
        QFETCH(double, typed);
        QFETCH(int, unit);
        // AlertLevelFromTyped turns a typed limit into the stored integer and converts Fahrenheit
        // back to Celsius for temperature and dew point slots: 77.0 gives 250, 212.0 gives 1000
        // and 9.5 gives -125. Humidity ignores the unit (55.5 gives 555), pressure is in tenths
        // and speed in hundredths (1.5 gives 150).
        QTEST(AlertLevelFromTyped(slot, typed, unit), "stored");
    }
};

QTEST_GUILESS_MAIN(TestAlerts)
#include "tst_alerts.moc"
