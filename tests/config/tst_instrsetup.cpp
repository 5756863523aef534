// The setup dialog's rules without widgets: encodings, checks, the commands Apply queues.
#include "base/codec.h"
#include "config/instrsetup.h"
#include "link/command.h"

#include <QtTest>

namespace {
// Builds an instrument record at address 005 with user code Boiler, Celsius and a fixed instrument
// clock. Alert status and levels keep the record's defaults, and a different model can be passed
// to test the model-dependent groups.
CInstrStatus Record(const QString& model = QStringLiteral("KT7300.2"))
{
    CInstrStatus record;
    record.m_strAddress = QStringLiteral("005");
    record.m_strUserCode = QStringLiteral("Boiler");
    record.m_strModel = model;
    record.m_nTempUnit = TEMP_UNIT_CELSIUS;
    record.m_strDateTime = QStringLiteral("2026/05/01 12:30:45");
    return record;
}

// Alert slots and form rows are separate indexes, so every access to the per-row arrays in these
// tests goes through this mapping.
int Row(int slot)
{
    return SetupRowOfSlot(slot);
}

// Renders each queued command as address:name:P1:P2 with the address in plain decimal, so that a
// whole queue compares as one list. For example, address 5 with SET_ALERT_LEVEL, "E" and "7D00"
// gives "5:SET_ALERT_LEVEL:E:7D00".
QStringList Texts(const QList<SSetupCommand>& commands)
{
    QStringList texts;
    for (const SSetupCommand& c : commands)
        texts << QStringLiteral("%1:%2:%3:%4")
                     .arg(c.nAddress)
                     .arg(GetCommandName(c.nKind), c.strP1, c.strP2);
    return texts;
}
} // namespace

class tst_InstrSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodesLimits_data();
    void encodesLimits();
    void showsStoredLimits_data();
    void showsStoredLimits();
    void checksRefuseWithTheirMessage_data();
    void checksRefuseWithTheirMessage();
    void applyQueuesSettingsWithAlertStatusLast();
    void addressChangeSendsTheRestToTheNewAddress();
    void noChangeStillSendsTickedLevelsAndStatus();
    void modelAndRestrictedModeRules();
};

void tst_InstrSetup::encodesLimits_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("wire"); // empty: refused

    // Temperatures go on the wire as Celsius times 320 in a signed 16-bit word: -12.5 C is -4000,
    // written F060. A comma is accepted as the decimal separator.
    QTest::newRow("-12,5 C") << int(ALERT_E_TEMP_HIGH) << "-12,5" << 0 << "F060";
    // Fahrenheit is converted to Celsius first: 212 F is 100 C, and 100 * 320 = 32000 = 7D00.
    QTest::newRow("212.0 F") << int(ALERT_E_TEMP_HIGH) << "212.0" << 1 << "7D00";
    QTest::newRow("32 F is zero") << int(ALERT_H_DEW_LOW) << "32" << 1 << "0000";
    // Speed is scaled by 100 (1.5 becomes 150 = 0096), humidity and pressure by 10, and relay
    // delay by 1.
    QTest::newRow("speed 1.5") << int(ALERT_P_SPEED_HIGH) << "1.5" << 0 << "0096";
    QTest::newRow("relay 30") << int(ALERT_Q_RELAY_DELAY) << "30" << 0 << "001E";
    // Scaling truncates toward zero: 55.55 gives 555.5, sent as 555 = 022B, and -0.19 gives -1.9,
    // sent as -1 = FFFF.
    QTest::newRow("humidity 55.55 truncates") << int(ALERT_G_HUM_HIGH) << "55.55" << 0 << "022B";
    QTest::newRow("pressure -0.19 truncates") << int(ALERT_N_PRESS_DELTA) << "-0.19" << 0 << "FFFF";
    // 102.3 C and -102.4 C are the ends of the temperature range: 32736 = 7FE0 and -32768 = 8000.
    QTest::newRow("102.3 C fits") << int(ALERT_E_TEMP_HIGH) << "102.3" << 0 << "7FE0";
    QTest::newRow("-102.4 C fits") << int(ALERT_D_TEMP_LOW) << "-102.4" << 0 << "8000";
    // One step beyond, 102.4 C would be 32768, which does not fit a signed 16-bit word, so no
    // encoding is returned. The same holds for 300 F (about 47644), pressure 3276.8 (32768), speed
    // 400 (40000) and relay 40000.
    QTest::newRow("102.4 C wraps") << int(ALERT_E_TEMP_HIGH) << "102.4" << 0 << "";
    QTest::newRow("300 F wraps") << int(ALERT_I_DEW_HIGH) << "300" << 1 << "";
    QTest::newRow("pressure 3276.8 wraps") << int(ALERT_M_PRESS_HIGH) << "3276.8" << 0 << "";
    QTest::newRow("speed 400 wraps") << int(ALERT_P_SPEED_HIGH) << "400" << 0 << "";
    QTest::newRow("relay 40000 wraps") << int(ALERT_Q_RELAY_DELAY) << "40000" << 0 << "";
}

void tst_InstrSetup::encodesLimits()
{
    QFETCH(int, slot);
    QFETCH(QString, typed);
    QFETCH(int, unit);
    QFETCH(QString, wire);
    const std::optional<double> value = ParseSetupNumber(typed);
    QVERIFY(value);
    // Unit 0 is Celsius and 1 Fahrenheit, as in the data rows.
    const std::optional<int> encoded = EncodeSetupLevel(slot, *value, unit);
    // A refused value yields no encoding and is compared as an empty string against the empty wire
    // column.
    QCOMPARE(encoded ? WordToHex(*encoded) : QString(), wire);

    // A refused value is refused by Apply's checks too, naming the field.
    SSetupValues values = SetupValuesFromRecord(Record());
    values.nTempUnit = unit;
    const int row = Row(slot);
    // Only this row is ticked on top of the record's own state, so any error can only come from
    // this value.
    values.bEnabled[row] = true;
    values.strLevel[row] = typed;
    const QString error = CheckSetupValues(values, Record());
    if (wire.isEmpty())
        QVERIFY2(error.startsWith(QStringLiteral("ERROR: %1 must lie between")
                                      .arg(QLatin1String(SetupRows()[row].szName))),
                 qPrintable(error));
    else
        QVERIFY2(error.isEmpty(), qPrintable(error));
}

void tst_InstrSetup::showsStoredLimits_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("shown");
    // Stored temperatures are tenths of a degree Celsius, shown in the chosen unit. -125 is -12.5
    // C, and 1000 is 100.0 C, shown as 212.0 F.
    QTest::newRow("temp C") << int(ALERT_E_TEMP_HIGH) << -125 << 0 << "-12.5";
    QTest::newRow("temp F") << int(ALERT_E_TEMP_HIGH) << 1000 << 1 << "212.0";
    // Humidity shows one decimal whatever the unit, speed two decimals (150 is 1.50) and relay
    // delay none.
    QTest::newRow("humidity") << int(ALERT_F_HUM_LOW) << 205 << 1 << "20.5";
    QTest::newRow("speed") << int(ALERT_O_SPEED_LOW) << 150 << 0 << "1.50";
    QTest::newRow("relay") << int(ALERT_Q_RELAY_DELAY) << 30 << 0 << "30";
}

void tst_InstrSetup::showsStoredLimits()
{
    QFETCH(int, slot);
    QFETCH(int, stored);
    QFETCH(int, unit);
    QFETCH(QString, shown);
    QCOMPARE(FormatSetupLevel(slot, stored, unit), shown);
}

void tst_InstrSetup::checksRefuseWithTheirMessage_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<int>("highSlot");
    QTest::addColumn<QString>("high");
    QTest::addColumn<int>("lowSlot");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("message");

    const QString c32(32, QLatin1Char('x'));
    const QString model = QStringLiteral("KT7300.2");
    // A slot of -1 marks its column pair as unused; the test then leaves that row as the record
    // had it.
    const int none = -1;
    // Exactly 32 characters pass. Every message is compared verbatim, so any change of wording in
    // the program breaks these rows.
    QTest::newRow("32 chars pass") << model << c32 << none << "" << none << ""
                                   << "";
    QTest::newRow("33 chars") << model << c32 + "y" << none << "" << none << ""
                              << "ERROR: max user code lenght 32 chars.";
    QTest::newRow("CR") << model << "Bo\riler" << none << "" << none << ""
                        << "ERROR: The user code must not contain a line break.";
    QTest::newRow("LF") << model << "Boiler\n"
                        << none << "" << none << ""
                        << "ERROR: The user code must not contain a line break.";
    QTest::newRow("NUL") << model << QString(QChar(u'\0')) << none << "" << none << ""
                         << "ERROR: The user code must not contain a NUL character.";
    QTest::newRow("hash") << model << "Hall#2" << none << "" << none << ""
                          << "ERROR: The user code must not contain \"#\".";
    QTest::newRow("semicolon") << model << "a;b" << none << "" << none << ""
                               << "ERROR: The user code must not contain \";\".";
    // Equal high and low limits pass, and "20,0" equals "20.0" because the comma is read as a
    // decimal point.
    QTest::newRow("equal temp") << model << "B" << int(ALERT_E_TEMP_HIGH) << "20,0"
                                << int(ALERT_D_TEMP_LOW) << "20.0"
                                << "";
    QTest::newRow("temp") << model << "B" << int(ALERT_E_TEMP_HIGH) << "20" << int(ALERT_D_TEMP_LOW)
                          << "20.1"
                          << "ERROR: High Temp. Alert must be greather than Low Temp. Alert.";
    QTest::newRow("humidity")
        << model << "B" << int(ALERT_G_HUM_HIGH) << "40" << int(ALERT_F_HUM_LOW) << "60"
        << "ERROR: High Humidity Alert must be greather than Low Humidity Alert.";
    QTest::newRow("dew point") << model << "B" << int(ALERT_I_DEW_HIGH) << "-5"
                               << int(ALERT_H_DEW_LOW) << "0"
                               << "ERROR: High Dew Point Temp. Alert must be greather than Low "
                                  "Dew Point Temp. Alert.";
    QTest::newRow("wind") << model << "B" << int(ALERT_P_SPEED_HIGH) << "1"
                          << int(ALERT_O_SPEED_LOW) << "2"
                          << "ERROR: High Wind Alert must be greather than Low Wind Alert.";
    // KT7300.1 has no wind group, so its speed limits are not compared. The same holds for
    // pressure on KT7300.3.
    QTest::newRow("wind ignored without the group")
        << "KT7300.1"
        << "B" << int(ALERT_P_SPEED_HIGH) << "1" << int(ALERT_O_SPEED_LOW) << "2"
        << "";
    QTest::newRow("pressure")
        << model << "B" << int(ALERT_M_PRESS_HIGH) << "900" << int(ALERT_L_PRESS_LOW) << "1000"
        << "ERROR: High Pressure Alert must be greather than Low Pressure Alert.";
    QTest::newRow("pressure ignored on KT7300.3")
        << "KT7300.3"
        << "B" << int(ALERT_M_PRESS_HIGH) << "900" << int(ALERT_L_PRESS_LOW) << "1000"
        << "";
    QTest::newRow("relay negative")
        << model << "B" << int(ALERT_Q_RELAY_DELAY) << "-1" << none << ""
        << "ERROR: Relay delay time must be positive.";
    QTest::newRow("not a number") << model << "B" << int(ALERT_G_HUM_HIGH) << "4x" << none << ""
                                  << "ERROR: High Humidity Alert must be a number.";
}

void tst_InstrSetup::checksRefuseWithTheirMessage()
{
    QFETCH(QString, model);
    QFETCH(QString, userCode);
    QFETCH(int, highSlot);
    QFETCH(QString, high);
    QFETCH(int, lowSlot);
    QFETCH(QString, low);
    QFETCH(QString, message);
    const CInstrStatus record = Record(model);
    SSetupValues values = SetupValuesFromRecord(record);
    values.strUserCode = userCode;
    // Fills the high slot and then the low one, ticking each row and giving it its text; a slot of
    // -1 is skipped.
    for (const auto& [slot, text] : {std::pair{highSlot, high}, std::pair{lowSlot, low}}) {
        if (slot < 0)
            continue;
        values.bEnabled[Row(slot)] = true;
        values.strLevel[Row(slot)] = text;
    }
    QCOMPARE(CheckSetupValues(values, record), message);
}

void tst_InstrSetup::applyQueuesSettingsWithAlertStatusLast()
{
    CInstrStatus record = Record();
    record.m_nAlertLevel[ALERT_E_TEMP_HIGH] = 300;
    SSetupValues values = SetupValuesFromRecord(record);
    values.nPrintType = 2;
    values.nPrintInterval = 12;
    values.nTempUnit = 1;
    values.bSynchronize = true;
    values.strUserCode = QStringLiteral("Cold room");
    for (int i = 0; i < SETUP_ROW_COUNT; ++i) {
        values.bEnabled[i] = true;
        // Every row gets "1". For temperatures in Fahrenheit that is about -17.22 C, so 1 F
        // becomes -5511 = EA79. Humidity and pressure become 000A, speed 0064 and relay 0001.
        values.strLevel[i] = QStringLiteral("1");
    }
    values.strLevel[Row(ALERT_E_TEMP_HIGH)] = QStringLiteral("212,0");
    // With Synchronize ticked, the clock comes from now. 2026-12-17 16:05:09 is sent as the bytes
    // 1A 0C 11 10 05 09: two-digit year, month, day, hour, minute, second.
    const QDateTime now(QDate(2026, 12, 17), QTime(16, 5, 9));
    QVERIFY(CheckSetupValues(values, record).isEmpty());
    // Expected order: print type, interval, unit, levels in row order E D G F I H P O M L N Q,
    // clock, READ_CH_UM after the unit change, user code, and the alert status last. With all
    // twelve rows ticked, the status is 87FF.
    const QStringList expected = {
        "5:SET_PRINT_TYPE::02",     "5:SET_PRINT_INTERV::0C",   "5:SET_TEMPERATURE_UM::01",
        "5:SET_ALERT_LEVEL:E:7D00", "5:SET_ALERT_LEVEL:D:EA79", "5:SET_ALERT_LEVEL:G:000A",
        "5:SET_ALERT_LEVEL:F:000A", "5:SET_ALERT_LEVEL:I:EA79", "5:SET_ALERT_LEVEL:H:EA79",
        "5:SET_ALERT_LEVEL:P:0064", "5:SET_ALERT_LEVEL:O:0064", "5:SET_ALERT_LEVEL:M:000A",
        "5:SET_ALERT_LEVEL:L:000A", "5:SET_ALERT_LEVEL:N:000A", "5:SET_ALERT_LEVEL:Q:0001",
        "5:SET_DATE::1A0C11100509", "5:READ_CH_UM::",           "5:SET_USER_CODE:Cold room:",
        "5:SET_ALERT_STATUS::87FF",
    };
    QCOMPARE(Texts(SetupCommands(values, record, now)), expected);
}

void tst_InstrSetup::addressChangeSendsTheRestToTheNewAddress()
{
    const CInstrStatus record = Record();
    SSetupValues values = SetupValuesFromRecord(record);
    values.nAddress = 7;
    values.nTempUnit = 1;
    // Commands before SET_ADDR still go to the old address 5; those after it go to 7. No row is
    // ticked, so the status is 0000 and no level is sent.
    const QStringList expected = {"5:SET_TEMPERATURE_UM::01", "5:SET_ADDR::07",
                                  "7:READ_CH_UM::", "7:SET_ALERT_STATUS::0000"};
    QCOMPARE(Texts(SetupCommands(values, record, QDateTime())), expected);
}

void tst_InstrSetup::noChangeStillSendsTickedLevelsAndStatus()
{
    CInstrStatus record = Record();
    record.m_wAlertStatus = ALERT_BIT_HUM_HIGH | ALERT_BIT_RELAY;
    record.m_nAlertLevel[ALERT_G_HUM_HIGH] = 655;
    record.m_nAlertLevel[ALERT_Q_RELAY_DELAY] = 30;
    SSetupValues values = SetupValuesFromRecord(record);
    // Stored 655 shows as 65.5 and is sent back as 028F. Ticked rows are sent even though nothing
    // changed, while print, unit and user code, being unchanged, are not.
    QCOMPARE(values.strLevel[Row(ALERT_G_HUM_HIGH)], QStringLiteral("65.5"));
    QStringList expected = {"5:SET_ALERT_LEVEL:G:028F", "5:SET_ALERT_LEVEL:Q:001E",
                            "5:SET_ALERT_STATUS::8080"};
    QCOMPARE(Texts(SetupCommands(values, record, QDateTime())), expected);

    // A clock typed into the instrument's pickers is sent as typed.
    values.dtInstrument = QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5));
    // Left as read from the record, the clock was not sent. Once changed, SET_DATE goes between
    // the levels and the status, and 2027-01-02 03:04:05 becomes 1B 01 02 03 04 05.
    expected.insert(2, QStringLiteral("5:SET_DATE::1B0102030405"));
    QCOMPARE(Texts(SetupCommands(values, record, QDateTime())), expected);
}

void tst_InstrSetup::modelAndRestrictedModeRules()
{
    // Restricted mode offers Celsius only.
    QCOMPARE(TempUnitTexts(true), QStringList{QStringLiteral("C")});
    QCOMPARE(TempUnitTexts(false), (QStringList{QStringLiteral("C"), QStringLiteral("F")}));
    QCOMPARE(PrintIntervalTexts().size(), 13);
    QCOMPARE(PrintIntervalTexts().last(), QStringLiteral("60 min"));

    CInstrStatus record = Record(QStringLiteral("KT7300.3"));
    record.m_wAlertStatus = 0xFFFF;
    record.m_nTempUnit = TEMP_UNIT_FAHRENHEIT;
    record.m_bJapanMode = 1;
    // KT7300.3 in restricted mode, with every status bit set and Fahrenheit stored, checks which
    // of these the values may take over.
    const SSetupValues values = SetupValuesFromRecord(record);
    QCOMPARE(values.nTempUnit, 0); // restricted: Celsius whatever the record says
    // KT7300.3 has neither the speed nor the pressure group, so those rows stay unticked and empty
    // despite all status bits being set.
    for (int slot : {ALERT_O_SPEED_LOW, ALERT_P_SPEED_HIGH, ALERT_L_PRESS_LOW, ALERT_M_PRESS_HIGH,
                     ALERT_N_PRESS_DELTA}) {
        QVERIFY(!values.bEnabled[Row(slot)]);
        QVERIFY(values.strLevel[Row(slot)].isEmpty());
    }
    QVERIFY(values.bEnabled[Row(ALERT_E_TEMP_HIGH)]);
    QCOMPARE(values.dtInstrument, QDateTime(QDate(2026, 5, 1), QTime(12, 30, 45)));
    // A month and day of 00 are read as 1, giving 1 January.
    QCOMPARE(ParseInstrumentClock(QStringLiteral("2026/00/00 01:02:03")).date(), QDate(2026, 1, 1));
    // Print type 3 gives the AVG prefix; in the dialog test, type 2 gives MIN.
    QCOMPARE(SetupWindowTitle(3, QStringLiteral("Roof"), QStringLiteral("012")),
             QStringLiteral("AVG - Roof (addr 012)"));
}

QTEST_GUILESS_MAIN(tst_InstrSetup)
#include "tst_instrsetup.moc"
