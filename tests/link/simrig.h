/*
 * Builds one complete link under test: a simulator bus, an application whose COM1 points at the
 * simulator's device, a scripted user interface, the serial port and a scaled clock, all handed to
 * the link last. The helpers then write the network configuration into the program folder, wait
 * for decoded readings, and fetch and condense the frames the simulator received. The settings are
 * filled in the constructor body before the link is made. The link is declared last, so it is
 * destroyed before everything it was built on.
 */
#pragma once

// A link on the bus simulator over a pseudo-terminal, through the real serial port, in a
// folder of its own.
#include "app/stratovueapp.h"
#include "link/instrlink.h"
#include "link/qtserialport.h"
#include "registry/netconfig.h"
#include "scaledclock.h"
#include "scriptedui.h"
#include "simbus.h"
#include "testfiles.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Upper bound for every wait on the simulator; a wait that runs out fails instead of hanging.
constexpr int kWaitMs = 30000;

// Two instruments, at addresses 5 and 12, for NetConfig to write.
const char* const kTwoInstruments =
    "[instrument]\naddress = 5\nmodel = KT7300.1\nserial = 12345678\n"
    "user = Boiler\nunit = C\npressure = 1009.8\n"
    "[instrument]\naddress = 12\nmodel = KT7300.2\n"
    "serial = 87654321\nuser = Roof\nunit = F\nprint_type = 3\n";
// One CRLF-terminated line per instrument, with the address padded to three digits.
const QByteArray kTwoLines =
    "ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=012;USER=Roof;SERIAL=87654321\r\n";

struct SFrame
{
    // The time field the simulator reports for the frame.
    qint64 nMs;
    QString strText; // "05:P0"
};
} // namespace

// A link on the simulator's pseudo-terminal, configured as COM1 at 9600 baud.
struct SSimRig
{
    QTemporaryDir dir;
    CSimBus bus;
    CStratovueApp app;
    CScriptedUi ui;
    CQtSerialPort port;
    // The simulator answers in real time; the link's periods run shortened by `scale`.
    CScaledClock clock;
    std::unique_ptr<CInstrLink> link;

    SSimRig(const char* busText, double scale)
        : bus(QLatin1String(busText), Options()), clock(scale)
    {
        app.SetProgramFolder(dir.path());
        app.m_settings.m_mapComDevices[1] = bus.GetDevicePath();
        app.m_connConfig.m_nConnMode = CONN_DIRECT;
        app.m_connConfig.m_nComPort = 1;
        app.m_connConfig.m_nComBaudRate = 9600;
        link = std::make_unique<CInstrLink>(app, ui, port, clock);
    }
    // Static because it is called in the initializer list, before the rig exists.
    static CSimBus::SOptions Options()
    {
        CSimBus::SOptions options;
        options.bPaced = false;
        options.nDelayMs = 0;
        return options;
    }
    void NetConfig(const QByteArray& text)
    {
        // WriteOnly truncates, so each call replaces the whole file. A failed open records a
        // failure and returns from this helper through QVERIFY.
        QFile file(dir.filePath(QLatin1String(NETCONFIG_INI)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    bool WaitReadings(int count)
    {
        // The spy starts at this call, so only readings decoded afterwards count toward the total.
        QSignalSpy spy(link.get(), &CInstrLink::ReadingDecoded);
        return QTest::qWaitFor([&]() { return spy.count() >= count; }, kWaitMs);
    }
    // Frames the simulator received since the last call.
    QList<SFrame> Frames()
    {
        QStringList output;
        bus.Control(QStringLiteral("frames"), &output);
        QList<SFrame> frames;
        // Each useful line reads "frame <ms> <text>". Other lines are skipped, and the text is
        // rejoined in case it contains spaces.
        for (const QString& line : output) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() < 3 || parts.at(0) != QLatin1String("frame"))
                continue;
            QString text = parts.mid(2).join(QLatin1Char(' '));
            // Removes the two-character sequences backslash-r and backslash-n from the printed
            // text, not real control characters.
            text.remove(QLatin1String("\\r")).remove(QLatin1String("\\n"));
            // A frame with DA at index 4 is cut to six characters. After that, characters 1 and 2
            // and everything from index 4 are joined by a colon, dropping characters 0 and 3. A DA
            // frame therefore becomes "NN:DA", where NN is its characters 1 and 2.
            if (text.mid(4, 2) == QLatin1String("DA"))
                text.truncate(6);
            frames.append(
                {parts.at(1).toLongLong(), text.mid(1, 2) + QLatin1Char(':') + text.mid(4)});
        }
        return frames;
    }
    static QStringList Texts(const QList<SFrame>& frames)
    {
        QStringList texts;
        for (const SFrame& frame : frames)
            texts.append(frame.strText);
        return texts;
    }
};
