#pragma once

#include "siminstrument.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

class QSocketNotifier;

struct SSimOptions
{
    QString strLink;         // symlink the program opens as its serial port
    bool bPaced = true;      // write at the line speed of the pty
    int nBaudOverride = 0;   // pace at this speed whatever the pty says
    int nDelayMs = 10;       // from the end of a frame to the start of its answer
    int nIdleExitSecs = 0;   // quit after this long without a frame
    int nRunTimeSecs = 0;    // quit after this long in any case
    QString strControlFifo;  // extra control channel besides stdin
    bool bQuitOnEof = false; // stdin closing means the parent has gone
    bool bVerbose = false;   // trace every frame and answer on stderr
};

// The bus: a pseudo-terminal whose far side the program opens as its serial port, the
// instruments on it, and the control channel through which tests and people script faults.
class CSimulator : public QObject
{
    Q_OBJECT

public:
    explicit CSimulator(const SSimOptions& options, QObject* parent = nullptr);
    ~CSimulator() override;

    // Takes ownership; refuses a second instrument on an address already held.
    bool AddInstrument(std::unique_ptr<CSimInstrument> pInstrument, QString* pError);
    bool Start(QString* pError);
    void Stop();

    // One control line; the reply lines end with "ok" or "error: ...".
    QList<QByteArray> Control(const QByteArray& line);

private:
    bool OpenPty(QString* pError);
    void ClosePty();
    void OnMasterReadable();
    void OnStdinReadable();
    void OnFifoReadable();
    void HandleControlBytes(QByteArray* pBuffer, const QByteArray& bytes);
    void HandleFrame(const QByteArray& frame);
    void Queue(qint64 nNotBeforeNs, const QByteArray& bytes);
    void PumpOutput();
    void ArmPump(qint64 nDelayNs);
    void WriteMaster(const QByteArray& bytes);
    int CurrentBaud() const;
    qint64 NowMs() const { return m_clock.elapsed(); }
    CSimInstrument* FindInstrument(int address) const;
    void Trace(const char* what, const QByteArray& bytes) const;
    void ReleaseStaleExclusiveLock();

    struct SOutChunk
    {
        qint64 nNotBeforeNs;
        QByteArray strBytes;
    };

    SSimOptions m_options;
    std::vector<std::unique_ptr<CSimInstrument>> m_aInstruments;
    int m_nMasterFd = -1;
    int m_nSlaveFd = -1;
    QString m_strSlaveName;
    QSocketNotifier* m_pMasterNotifier = nullptr;
    QSocketNotifier* m_pStdinNotifier = nullptr;
    QSocketNotifier* m_pFifoNotifier = nullptr;
    int m_nFifoFd = -1;
    bool m_bMadeFifo = false;
    QByteArray m_strInput;
    QByteArray m_strStdinBuffer;
    QByteArray m_strFifoBuffer;
    std::deque<SOutChunk> m_aOut;
    double m_fNextByteNs = 0.0;
    bool m_bXoff = false;
    qint64 m_nXoffSinceNs = 0;
    QTimer m_pumpTimer;
    QTimer m_idleTimer;
    QTimer m_exclusiveTimer;
    QList<QByteArray> m_aFrameLog;
    QElapsedTimer m_clock;
    quint32 m_nNoiseSeed = 1;

    int m_nFrames = 0;
    int m_nAnswered = 0;
    int m_nIgnored = 0;
    int m_nMalformed = 0;
};
