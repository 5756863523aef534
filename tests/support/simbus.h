#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Starts the bus simulator with a bus given as text, for tests that need instruments on a
// serial port. One line per bus:
//     CSimBus bus("[instrument]\naddress = 5\nmodel = KT7300.2\n");
//     QVERIFY(bus.IsRunning());
//     port.setPortName(bus.GetDevicePath());
// The simulator stops when the object goes, and also when the test process dies.
class CSimBus
{
public:
    struct SOptions
    {
        bool bPaced = false;   // at line speed, as on a real wire; off for fast tests
        int nDelayMs = 0;      // from the end of a frame to the start of its answer
        int nBaud = 0;         // pace at this speed instead of the port's setting
        int nSeed = 1;         // readings' random walk
        bool bVerbose = false; // trace frames on the test's stderr
        QStringList aExtraArgs;
    };

    explicit CSimBus(const QString& busText);
    CSimBus(const QString& busText, const SOptions& options);
    ~CSimBus();
    CSimBus(const CSimBus&) = delete;
    CSimBus& operator=(const CSimBus&) = delete;

    bool IsRunning() const;
    // The stable path the program opens as its serial port.
    QString GetDevicePath() const;
    // Why the start failed, or what the simulator said last on error.
    QString GetError() const { return m_strError; }

    // One fault-control line ("fault 5 silent for=3", "unplug", "join address=7", ...);
    // "frames" lists what the program sent since the last call. The commands are listed in
    // tools/simulator/README.md.
    // True when the simulator answered "ok"; the lines it printed before are in *pOutput.
    bool Control(const QString& command, QStringList* pOutput = nullptr);

    static QString GetSimulatorPath();

private:
    void Start(const QString& busText, const SOptions& options);

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_strError;
    QByteArray m_strPending;
};
