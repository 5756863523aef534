/*
 * Checks the instrument record and its list, the model-to-channel table and the alert-level
 * helpers, all by direct calls with no device or network. The record tests pin the starting values
 * that both construction and ResetToDefaults give. They also show that the list hands out copies,
 * which reach it again only through SetAt. The alert tests fix how each slot's stored value maps
 * to and from its 16-bit wire form, and which letter and status bit belong to each slot.
 */
#include "registry/channels.h"
#include "registry/instrstatus.h"

#include <QtTest>

class tst_InstrStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newAndResetRecordsHoldInitialValues();
    void copiesAreCopiedOutAndStoredBack();
    void lookupComparesIntegerAddresses();
    void channelSetFollowsExactModelText_data();
    void channelSetFollowsExactModelText();
    void alertLevelsConvertToAndFromTheWire_data();
    void alertLevelsConvertToAndFromTheWire();
    void alertSlotsMapLettersAndBits();
};

void tst_InstrStatus::newAndResetRecordsHoldInitialValues()
{
    // Every field set here differs from its default, so the loop below fails if ResetToDefaults
    // leaves any of them untouched.
    CInstrStatus r;
    r.m_strAddress = "007";
    r.m_nTempUnit = TEMP_UNIT_FAHRENHEIT;
    r.m_nAlertLevel[3] = 250;
    r.m_bOnline = false;
    r.m_bJapanMode = true;
    r.ResetToDefaults();
    // The braced list holds a copy of the reset record and a freshly built one, so the same checks
    // cover both ways of getting initial values.
    for (const CInstrStatus& rec : {r, CInstrStatus()}) {
        QCOMPARE(rec.m_strAddress, QString("-1"));
        QCOMPARE(rec.m_strSerialNum, QString("-1"));
        QCOMPARE(rec.m_strUserCode, QString("-1"));
        QCOMPARE(rec.m_bOnline, true);
        QVERIFY(rec.m_strModel.isEmpty());
        QVERIFY(rec.m_strDateTime.isEmpty());
        QVERIFY(rec.m_strCalDate.isEmpty());
        QCOMPARE(rec.m_nTempUnit, TEMP_UNIT_UNKNOWN);
        QCOMPARE(rec.m_nPrintType, -1);
        QCOMPARE(rec.m_nPrintInterval, -1);
        QCOMPARE(rec.m_wAlertStatus, std::uint16_t(0));
        for (int level : rec.m_nAlertLevel)
            QCOMPARE(level, -1);
        QCOMPARE(rec.m_bJapanMode, false);
        QCOMPARE(rec.m_nModeQueryFailures, 0);
        QCOMPARE(rec.m_nLogHumidity + rec.m_nLogSpeed, 0);
        QCOMPARE(rec.m_bLogAny, false);
    }
}

void tst_InstrStatus::copiesAreCopiedOutAndStoredBack()
{
    CInstrList list;
    CInstrStatus r;
    r.m_strAddress = "005";
    list.Add(r);
    CInstrStatus copy = list.GetAt(0);
    copy.m_strUserCode = "Boiler";
    QCOMPARE(list.GetAt(0).m_strUserCode, QString("-1")); // copy-out does not write through
    list.SetAt(0, copy);
    QCOMPARE(list.GetAt(0).m_strUserCode, QString("Boiler"));
}

void tst_InstrStatus::lookupComparesIntegerAddresses()
{
    CInstrList list;
    CInstrStatus a, b;
    a.m_strAddress = "007";
    b.m_strAddress = "12";
    list.Add(a);
    list.Add(b);
    // Addresses are stored as text but matched by value, so "007" matches 7; an address not in the
    // list gives -1.
    QCOMPARE(list.FindByAddress(7), 0);
    QCOMPARE(list.FindByAddress(12), 1);
    QCOMPARE(list.FindByAddress(3), -1);
    QCOMPARE(FormatAddress(7), QString("007"));
}

void tst_InstrStatus::channelSetFollowsExactModelText_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("pressure");
    QTest::addColumn<bool>("speed");
    // Only the exact texts KT7300.2 and KT7300.3 change the set: the first adds speed, the second
    // drops pressure. Any other text, including empty, differently cased or padded ones, gets
    // pressure without speed.
    QTest::newRow("air speed model") << "KT7300.2" << true << true;
    QTest::newRow("no pressure model") << "KT7300.3" << false << false;
    QTest::newRow("other model") << "KT7300.1" << true << false;
    QTest::newRow("empty model") << "" << true << false;
    QTest::newRow("lower case is another model") << "kt7300.2" << true << false;
    QTest::newRow("untrimmed is another model") << " KT7300.3 " << true << false;
}

void tst_InstrStatus::channelSetFollowsExactModelText()
{
    QFETCH(QString, model);
    QFETCH(bool, pressure);
    QFETCH(bool, speed);
    const SChannelSet set = ChannelsForModel(model);
    QCOMPARE(set.bPressure, pressure);
    QCOMPARE(set.bSpeed, speed);
    QVERIFY(set.bTemperature && set.bHumidity && set.bDewPoint);
    // Temperature, humidity and dew point are always present, so KT7300.2 gives 3 + 1 + 1 = 5
    // channels and KT7300.3 gives 3.
    QCOMPARE(set.Count(), 3 + int(pressure) + int(speed));
}

void tst_InstrStatus::alertLevelsConvertToAndFromTheWire_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("wire");
    // Temperature slots are scaled by 32 and sent as 16-bit two's complement: -125 x 32 = -4000,
    // sent as 65536 - 4000 = 61536, and 250 x 32 = 8000. Humidity, speed and relay delay pass
    // through unchanged.
    QTest::newRow("negative temperature limit") << int(ALERT_D_TEMP_LOW) << -125 << (65536 - 4000);
    QTest::newRow("25.0 C") << int(ALERT_E_TEMP_HIGH) << 250 << 8000;
    QTest::newRow("humidity tenths") << int(ALERT_G_HUM_HIGH) << 655 << 655;
    QTest::newRow("speed hundredths") << int(ALERT_P_SPEED_HIGH) << 250 << 250;
    QTest::newRow("relay delay") << int(ALERT_Q_RELAY_DELAY) << 30 << 30;
}

void tst_InstrStatus::alertLevelsConvertToAndFromTheWire()
{
    QFETCH(int, slot);
    QFETCH(int, stored);
    QFETCH(int, wire);
    QCOMPARE(AlertLevelToWire(slot, stored), wire);
    QCOMPARE(AlertLevelFromWire(slot, wire), stored);
}

void tst_InstrStatus::alertSlotsMapLettersAndBits()
{
    // Slot letters run D to Q without J and K; each letter's index in this string is its slot
    // number.
    const QString letters = "DEFGHILMNOPQ";
    for (int i = 0; i < ALERT_SLOT_COUNT; ++i) {
        QCOMPARE(AlertSlotLetter(i), QString(letters.at(i)));
        QCOMPARE(AlertSlotFromLetter(QString(letters.at(i))), i);
    }
    QCOMPARE(AlertSlotFromLetter("J"), -1);
    QCOMPARE(AlertSlotFromLetter("K"), -1);
    QCOMPARE(AlertBitForSlot(ALERT_D_TEMP_LOW), ALERT_BIT_TEMP_LOW);
    QCOMPARE(AlertBitForSlot(ALERT_P_SPEED_HIGH), ALERT_BIT_SPEED_HIGH);
    QCOMPARE(AlertBitForSlot(ALERT_Q_RELAY_DELAY), ALERT_BIT_RELAY);
    // "E" read back as FF9C: -100 / 32 truncates to -3.
    QCOMPARE(AlertLevelFromWire(ALERT_E_TEMP_HIGH, 0xFF9C), -3);
    // The relay slot is not read as signed, so 0x8000 stays 32768, unlike the temperature case
    // above.
    QCOMPARE(AlertLevelFromWire(ALERT_Q_RELAY_DELAY, 0x8000), 32768);
}

QTEST_GUILESS_MAIN(tst_InstrStatus)
#include "tst_instrstatus.moc"
