// The main window's MQTT status pane: there only when MQTT is on, saying how publishing goes.
#include "app/mainframe.h"
#include "app/stratovueapp.h"
#include "fakeclock.h"
#include "fakeserialport.h"
#include "link/instrlink.h"
#include "mqtt/mqttpublisher.h"
#include "scriptedui.h"

#include <QHostInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTcpServer>
#include <QtTest>

class tst_MqttPane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Test mode sends the files the application reads and writes through QStandardPaths to test
    // locations.
    void initTestCase();
    void offLeavesTheStatusBarAsItWas();
    void badSettingIsToldOnceAndMqttStaysOff();
    void paneFollowsTheConnection();
};

namespace {
// The frame is built in Open, so a test can change app.m_settings first; the frame reads them when
// it is constructed.
struct SFrame
{
    CStratovueApp app;
    CScriptedUi ui;
    CFakeSerialPort port;
    CFakeClock clock;
    std::unique_ptr<CMainFrame> frame;

    void Open() { frame = std::make_unique<CMainFrame>(app, ui, &port, &clock); }
    // Only labels directly under the status bar count. Two mean no MQTT pane, and three mean the
    // pane was added.
    int PermanentPanes() const
    {
        return int(frame->statusBar()
                       ->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)
                       .size());
    }
};
} // namespace

void tst_MqttPane::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void tst_MqttPane::offLeavesTheStatusBarAsItWas()
{
    SFrame off;
    off.Open();
    QVERIFY(!off.frame->Mqtt());
    QCOMPARE(off.frame->MqttPaneText(), QString());
    QCOMPARE(off.PermanentPanes(), 2);
    QVERIFY(off.ui.m_aMessages.isEmpty());
}

void tst_MqttPane::badSettingIsToldOnceAndMqttStaysOff()
{
    SFrame bad;
    // A setting error found while loading is given to the frame, which must report it once and
    // start no publisher.
    bad.app.m_settings.m_strMqttError =
        QStringLiteral("Stratovue.ini: MQTT_QOS=2 is not 0 or 1; MQTT publishing is off.");
    bad.Open();
    QVERIFY(!bad.frame->Mqtt());
    QCOMPARE(
        bad.ui.m_aMessages,
        QStringList{"WARNING: Stratovue.ini: MQTT_QOS=2 is not 0 or 1; MQTT publishing is off."});
    QCOMPARE(bad.PermanentPanes(), 2);
}

void tst_MqttPane::paneFollowsTheConnection()
{
    // A port nobody listens on.
    int port = 0;
    {
        // The server takes a free loopback port and frees it when the block ends. Connections to
        // the port are then refused.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        port = server.serverPort();
    }
    SFrame on;
    on.app.m_settings.m_strMqttHost = QStringLiteral("127.0.0.1");
    on.app.m_settings.m_nMqttPort = port;
    on.Open();
    QVERIFY(on.frame->Mqtt());
    QCOMPARE(on.PermanentPanes(), 3);
    const QString broker = QStringLiteral("127.0.0.1:%1").arg(port);
    // Right after Open the first attempt is still under way.
    QCOMPARE(on.frame->MqttPaneText(), QStringLiteral("MQTT: connecting"));
    QVERIFY(QTest::qWaitFor(
        [&]() { return on.frame->Mqtt()->Client().State() == EMqttState::WaitingToReconnect; },
        10000));
    // After the refusal the pane shows the first backoff, one second.
    QCOMPARE(on.frame->MqttPaneText(), QStringLiteral("MQTT: no connection, next try in 1 s"));
    // The broker and the fault are in the pane's tooltip.
    const QString tip = on.frame->statusBar()->findChildren<QLabel*>().last()->toolTip();
    QVERIFY2(
        tip.startsWith(QStringLiteral("MQTT broker %1 (topics %2/...)\nMQTT: no broker at %1 (")
                           .arg(broker, DefaultMqttTopicPrefix(QHostInfo::localHostName()))),
        qPrintable(tip));
    // Readings wait for the broker; the pane counts them.
    Q_EMIT on.frame->Link().ReadingDecoded(5, {"21.5", "45", "8", "7", "9", "1013", "", ""});
    // A reading of six non-empty fields gives seven queued messages, counted in the pane.
    QCOMPARE(on.frame->MqttPaneText(),
             QStringLiteral("MQTT: no connection, next try in 1 s, 7 waiting"));
}

QTEST_MAIN(tst_MqttPane)
#include "tst_mqttpane.moc"
