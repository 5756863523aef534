// One misbehaving instrument against the bus simulator: whatever one command gets for an
// answer, the bring-up, the unit pass and the setup read go on and the bus keeps being read.
#include "monitor/displayinstr.h"
#include "simrig.h"

#include <algorithm>
#include <cstdlib>

class tst_LinkFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneMisbehavingCommandNeverStopsTheBus_data();
    void oneMisbehavingCommandNeverStopsTheBus();
};

void tst_LinkFaults::oneMisbehavingCommandNeverStopsTheBus_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("setupRead");
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("offline");
    // The last instrument of the list (Roof, 12) answers one command wrongly every time it is
    // asked: refused, garbled, or not at all.
    const QString garble = QStringLiteral("text=\\x01\\x02\\x7F\\r\\n");
    for (const char* body : {"G0", "G1", "G2", "R2", "G8", "DA", "RD", "RR", "S0"}) {
        const QString b = QLatin1String(body);
        const bool refusedQuietly = b == QLatin1String("G8");
        const bool noShape = b == QLatin1String("DA") || b == QLatin1String("S0");
        QTest::addRow("bring-up %s refused", body)
            << b << QStringLiteral("query") << false << (refusedQuietly ? 0 : 1) << 0;
        QTest::addRow("bring-up %s garbled", body)
            << b << garble << false << (noShape ? 0 : 1) << 0;
        // Silence in the bring-up takes the instrument offline, which tells the user.
        // A clock left unset is asked for again once the instrument is back, and reported then.
        QTest::addRow("bring-up %s ignored", body)
            << b << QStringLiteral("silent") << false << (b == QLatin1String("DA") ? 1 : 0) << 1;
    }
    for (const char* body : {"FA", "FC"}) {
        const QString b = QLatin1String(body);
        QTest::addRow("setup read %s refused", body)
            << b << QStringLiteral("query") << true << 1 << 0;
        QTest::addRow("setup read %s garbled", body) << b << garble << true << 1 << 0;
        QTest::addRow("setup read %s ignored", body)
            << b << QStringLiteral("silent") << true << 1 << 0;
    }
}

void tst_LinkFaults::oneMisbehavingCommandNeverStopsTheBus()
{
    QFETCH(QString, body);
    QFETCH(QString, fault);
    QFETCH(bool, setupRead);
    QFETCH(int, messages);
    QFETCH(int, offline);
    SSimRig rig(kTwoInstruments, 0.02);
    QVERIFY2(rig.bus.IsRunning(), qPrintable(rig.bus.GetError()));
    rig.NetConfig(kTwoLines);
    QSignalSpy warnings(rig.link.get(), &CInstrLink::OfflineWarning);
    QSignalSpy dialog(rig.link.get(), &CInstrLink::SetupDialogRequested);
    QSignalSpy readings(rig.link.get(), &CInstrLink::ReadingDecoded);
    const QString control = QStringLiteral("fault 12 cmd=%1 %2").arg(body, fault);
    if (!setupRead)
        QVERIFY(rig.bus.Control(control));
    rig.link->Connect();
    QVERIFY(rig.WaitReadings(2));
    if (setupRead) {
        QVERIFY(rig.bus.Control(control));
        rig.link->StartParameterRead(12);
        QTRY_COMPARE_WITH_TIMEOUT(rig.link->GetPhase(), LinkPhase::Polling, kWaitMs);
        QCOMPARE(dialog.count(), 0);
    }

    // Both instruments are read in turn afterwards, at the tick of two instruments.
    auto readFrom = [&readings](int address) {
        return std::count_if(readings.begin(), readings.end(), [address](const auto& reading) {
            return reading.at(0).toInt() == address;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(readFrom(5) >= 3 && readFrom(12) >= 3, kWaitMs);
    rig.Frames();
    QVERIFY(rig.WaitReadings(6));
    // Turn about; a reply late on a loaded machine may cost one of them a second try.
    const QStringList polled = SSimRig::Texts(rig.Frames());
    const auto boiler = polled.count(QStringLiteral("05:S2"));
    const auto roofReads = polled.count(QStringLiteral("0C:S2"));
    QVERIFY2(boiler >= 2 && roofReads >= 2 && std::abs(boiler - roofReads) <= 2,
             qPrintable(polled.join(' ')));
    QCOMPARE(rig.link->SendTickInterval(), 500);

    // Told once, the wait window gone, NetConfig.ini kept as it was, a window for each.
    QCOMPARE(rig.ui.m_aMessages.size(), messages);
    QCOMPARE(warnings.count(), offline);
    QCOMPARE(rig.ui.m_aWaitTexts.last(), QString());
    QCOMPARE(rig.ui.m_aQuestions.size(), 0);
    QCOMPARE(ReadFile(rig.dir.filePath(QLatin1String(NETCONFIG_INI))), kTwoLines);
    const CInstrStatus roof = rig.app.m_aInstrStatus.GetAt(1);
    QVERIFY(rig.app.m_instrWindows.Find(roof.GetAddressValue()));
    QCOMPARE(roof.m_strUserCode, QStringLiteral("Roof"));
    QVERIFY(roof.m_bOnline);
    if (body == QLatin1String("S0") && !fault.startsWith(QLatin1String("text")))
        QCOMPARE(rig.app.m_instrWindows.Find(roof.GetAddressValue())->m_nTempUnit,
                 TEMP_UNIT_UNKNOWN);
}

QTEST_GUILESS_MAIN(tst_LinkFaults)
#include "tst_linkfaults.moc"
