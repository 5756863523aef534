/*
 * Runs a simulated instrument bus on a pseudo-terminal. OpenPty creates the pty and a symlink that
 * the program on the far side opens as its serial port; OnMasterReadable splits incoming bytes
 * into CR/LF-terminated frames, and HandleFrame routes each frame by its hex address to one
 * CSimInstrument, applies that instrument's scripted faults and queues the reply. Queue and
 * PumpOutput release replies after their delay, honour XON/XOFF and, when pacing is on, trickle
 * bytes out at the port's current baud. Control lines from stdin or a FIFO pass through
 * HandleControlBytes to Control, which edits instruments and faults, unplugs or replugs the pty
 * and reports statistics, writing each reply line to stdout.
 */
#include "simulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Flow-control bytes from the program are consumed on input and never reach a frame; random fault
// bytes avoid them too.
constexpr char XON = 0x11;
constexpr char XOFF = 0x13;
// A receiver that sent XOFF and then went away must not stall the bus for ever.
constexpr qint64 XOFF_LIMIT_NS = 2'000'000'000;
// Input longer than this without a line end is counted as malformed and discarded.
constexpr int INPUT_LIMIT = 1024;
// The frame log stops growing at this many entries until a frames command empties it.
constexpr int FRAME_LOG_LIMIT = 10000;

bool IsUpperHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Only called after IsUpperHexDigit has accepted c, so lower-case letters never arrive here.
int HexDigitValue(char c)
{
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

int BaudFromSpeed(speed_t speed)
{
    static const struct
    {
        speed_t code;
        int baud;
    } kSpeeds[] = {{B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},
                   {B150, 150},       {B200, 200},       {B300, 300},       {B600, 600},
                   {B1200, 1200},     {B1800, 1800},     {B2400, 2400},     {B4800, 4800},
                   {B9600, 9600},     {B19200, 19200},   {B38400, 38400},   {B57600, 57600},
                   {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
    for (const auto& s : kSpeeds) {
        if (s.code == speed)
            return s.baud;
    }
    // Speeds outside the table fall back to 9600, the rate OpenPty sets.
    return 9600;
}

// Makes bytes readable in log lines: CR, LF and backslash become escapes, other control or high
// bytes become \xHH, so 0x07 gives \x07.
QByteArray Printable(const QByteArray& bytes)
{
    QByteArray out;
    for (unsigned char c : bytes) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c >= 0x7F)
            out += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        else
            out += char(c);
    }
    return out;
}

bool ParseAddress(const QByteArray& text, int* pAddress)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // Control commands take a decimal address, unlike the two hex digits inside frames.
    if (!ok || value < 0 || value > 255)
        return false;
    *pAddress = value;
    return true;
}

void WriteStdout(const QByteArray& line)
{
    QByteArray data = line + '\n';
    const char* p = data.constData();
    qsizetype left = data.size();
    // Retries partial writes and EINTR; any other error drops the rest of the line.
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= n;
    }
}

} // namespace

CSimulator::CSimulator(const SSimOptions& options, QObject* parent)
    : QObject(parent), m_options(options)
{
    // Single-shot and re-armed by ArmPump for the nearest pending deadline; the precise timer type
    // keeps millisecond delays accurate.
    m_pumpTimer.setSingleShot(true);
    m_pumpTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pumpTimer, &QTimer::timeout, this, &CSimulator::PumpOutput);
    // HandleFrame restarts it for every received frame, so it fires only after the set time passes
    // without traffic.
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, []() {
        std::fprintf(stderr, "stratovue-sim: idle time reached\n");
        QCoreApplication::quit();
    });
    // Runs every two seconds while the pty is open; OpenPty starts it and ClosePty stops it.
    m_exclusiveTimer.setInterval(2000);
    connect(&m_exclusiveTimer, &QTimer::timeout, this, &CSimulator::ReleaseStaleExclusiveLock);
    m_clock.start();
}

CSimulator::~CSimulator()
{
    Stop();
}

bool CSimulator::AddInstrument(std::unique_ptr<CSimInstrument> pInstrument, QString* pError)
{
    // Addresses must be unique because frames are routed by address alone; on refusal the
    // instrument is destroyed along with the by-value argument.
    if (FindInstrument(pInstrument->GetAddress())) {
        *pError = QStringLiteral("address %1 is already on the bus").arg(pInstrument->GetAddress());
        return false;
    }
    m_aInstruments.push_back(std::move(pInstrument));
    return true;
}

CSimInstrument* CSimulator::FindInstrument(int address) const
{
    for (const auto& p : m_aInstruments) {
        if (p->GetAddress() == address)
            return p.get();
    }
    return nullptr;
}

bool CSimulator::Start(QString* pError)
{
    if (!OpenPty(pError))
        return false;

    // A background job that reads its terminal gets stopped by SIGTTIN; it has the FIFO.
    const bool bStdinUsable = ::fcntl(STDIN_FILENO, F_GETFL) != -1 &&
                              (!::isatty(STDIN_FILENO) || ::tcgetpgrp(STDIN_FILENO) == ::getpgrp());
    if (bStdinUsable) {
        m_pStdinNotifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_pStdinNotifier, &QSocketNotifier::activated, this, &CSimulator::OnStdinReadable);
    }
    // An existing FIFO is reused, and only one made here is removed again by Stop.
    if (!m_options.strControlFifo.isEmpty()) {
        const QByteArray path = m_options.strControlFifo.toLocal8Bit();
        struct stat st;
        if (::stat(path.constData(), &st) != 0) {
            if (::mkfifo(path.constData(), 0600) != 0) {
                *pError = QStringLiteral("cannot make control fifo: ") +
                          QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            m_bMadeFifo = true;
        } else if (!S_ISFIFO(st.st_mode)) {
            *pError = QStringLiteral("control path exists and is not a fifo");
            return false;
        }
        // Held open for writing too, so the fifo never reports end of file between writers.
        m_nFifoFd = ::open(path.constData(), O_RDWR | O_NONBLOCK);
        if (m_nFifoFd < 0) {
            *pError = QStringLiteral("cannot open control fifo");
            return false;
        }
        m_pFifoNotifier = new QSocketNotifier(m_nFifoFd, QSocketNotifier::Read, this);
        connect(m_pFifoNotifier, &QSocketNotifier::activated, this, &CSimulator::OnFifoReadable);
    }
    if (m_options.nIdleExitSecs > 0)
        m_idleTimer.start(m_options.nIdleExitSecs * 1000);
    // Unlike the idle timer, this limit counts from start and is never restarted.
    if (m_options.nRunTimeSecs > 0) {
        QTimer::singleShot(m_options.nRunTimeSecs * 1000, this, []() {
            std::fprintf(stderr, "stratovue-sim: run time reached\n");
            QCoreApplication::quit();
        });
    }
    return true;
}

void CSimulator::Stop()
{
    // The pty and link go first, then the FIFO; its notifier is deleted before the descriptor
    // closes so it never watches a closed fd.
    ClosePty();
    if (m_nFifoFd >= 0) {
        delete m_pFifoNotifier;
        m_pFifoNotifier = nullptr;
        ::close(m_nFifoFd);
        m_nFifoFd = -1;
        if (m_bMadeFifo)
            ::unlink(m_options.strControlFifo.toLocal8Bit().constData());
    }
}

bool CSimulator::OpenPty(QString* pError)
{
    // Each failure records the failing call and the errno text before ClosePty undoes whatever was
    // already opened, so a failed open leaves no descriptors behind.
    auto fail = [&](const char* what) {
        *pError = QString::fromLatin1(what) + QLatin1String(": ") +
                  QString::fromLocal8Bit(std::strerror(errno));
        ClosePty();
        return false;
    };
    m_nMasterFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_nMasterFd < 0)
        return fail("posix_openpt");
    if (::grantpt(m_nMasterFd) != 0 || ::unlockpt(m_nMasterFd) != 0)
        return fail("grantpt/unlockpt");
    char name[256];
    if (::ptsname_r(m_nMasterFd, name, sizeof name) != 0)
        return fail("ptsname");
    m_strSlaveName = QString::fromLocal8Bit(name);
    // Holding the far side open keeps the pty alive while the program closes and reopens
    // its port, and keeps our reads from failing with EIO in between.
    m_nSlaveFd = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_nSlaveFd < 0)
        return fail("open slave");
    // The pty starts raw at 9600 baud; the program may change the settings later, and CurrentBaud
    // reads whatever it set.
    struct termios tio;
    if (::tcgetattr(m_nSlaveFd, &tio) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    if (::tcsetattr(m_nSlaveFd, TCSANOW, &tio) != 0)
        return fail("tcsetattr");

    const QByteArray link = m_options.strLink.toLocal8Bit();
    struct stat st;
    // An existing symlink is replaced, but a regular file or directory at the path is refused and
    // left alone.
    if (::lstat(link.constData(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        errno = EEXIST;
        return fail("link path exists and is not a symlink");
    }
    // Made beside the final name and renamed over it, so a reader never sees a missing link.
    const QByteArray tmp = link + ".tmp" + QByteArray::number(::getpid());
    ::unlink(tmp.constData());
    if (::symlink(name, tmp.constData()) != 0)
        return fail("symlink");
    if (::rename(tmp.constData(), link.constData()) != 0) {
        ::unlink(tmp.constData());
        return fail("rename symlink");
    }

    m_pMasterNotifier = new QSocketNotifier(m_nMasterFd, QSocketNotifier::Read, this);
    connect(m_pMasterNotifier, &QSocketNotifier::activated, this, &CSimulator::OnMasterReadable);
    // A fresh connection starts with no partial frame and flow released.
    m_strInput.clear();
    m_bXoff = false;
    m_exclusiveTimer.start();
    if (m_options.bVerbose || ::isatty(STDERR_FILENO))
        std::fprintf(stderr, "stratovue-sim: %s -> %s\n", link.constData(), name);
    return true;
}

void CSimulator::ClosePty()
{
    delete m_pMasterNotifier;
    m_pMasterNotifier = nullptr;
    m_exclusiveTimer.stop();
    m_pumpTimer.stop();
    // Unplugging drops replies not yet written, as a pulled cable would.
    m_aOut.clear();
    if (m_nSlaveFd >= 0) {
        ::close(m_nSlaveFd);
        m_nSlaveFd = -1;
    }
    if (m_nMasterFd >= 0) {
        ::close(m_nMasterFd);
        m_nMasterFd = -1;
    }
    if (!m_strSlaveName.isEmpty()) {
        // Only our own link goes; someone may have pointed the path elsewhere meanwhile.
        const QByteArray link = m_options.strLink.toLocal8Bit();
        char target[256];
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n > 0) {
            target[n] = 0;
            if (m_strSlaveName == QString::fromLocal8Bit(target))
                ::unlink(link.constData());
        }
        m_strSlaveName.clear();
    }
}

// The override wins; otherwise the speed comes from the slave termios, which the program sets when
// it configures its port, or 9600 when it cannot be read.
int CSimulator::CurrentBaud() const
{
    if (m_options.nBaudOverride > 0)
        return m_options.nBaudOverride;
    struct termios tio;
    if (m_nSlaveFd < 0 || ::tcgetattr(m_nSlaveFd, &tio) != 0)
        return 9600;
    return BaudFromSpeed(::cfgetospeed(&tio));
}

void CSimulator::Trace(const char* what, const QByteArray& bytes) const
{
    if (m_options.bVerbose) {
        std::fprintf(stderr, "stratovue-sim: %8lld ms %s %s\n", static_cast<long long>(NowMs()),
                     what, Printable(bytes).constData());
    }
}

// A serial port opened for exclusive use stays exclusive when its owner dies without closing
// it, because we hold the pty open too; then nobody but root could open the port again. Once
// no other process has the pty open, the lock is lifted.
void CSimulator::ReleaseStaleExclusiveLock()
{
    int exclusive = 0;
    if (m_nSlaveFd < 0 || ::ioctl(m_nSlaveFd, TIOCGEXCL, &exclusive) != 0 || !exclusive)
        return;
    const QString self = QString::number(::getpid());
    const QDir proc(QStringLiteral("/proc"));
    // Scans every numeric /proc entry except this process; any descriptor whose link resolves to
    // the slave name means the port is still in use and the lock stays.
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid == self || !pid.at(0).isDigit())
            continue;
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System)) {
            if (fd.symLinkTarget() == m_strSlaveName)
                return;
        }
    }
    ::ioctl(m_nSlaveFd, TIOCNXCL);
}

void CSimulator::OnMasterReadable()
{
    char buffer[512];
    // The master is non-blocking, so the loop drains everything available and stops at EAGAIN, end
    // of input or an error.
    for (;;) {
        const ssize_t n = ::read(m_nMasterFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            // Software flow control from the program's side of the line.
            if (c == XOFF) {
                m_bXoff = true;
                m_nXoffSinceNs = m_clock.nsecsElapsed();
                continue;
            }
            if (c == XON) {
                m_bXoff = false;
                PumpOutput();
                continue;
            }
            // Either CR or LF ends a frame, and the empty frame between CR and LF is dropped, so
            // CRLF, CR and LF endings all work.
            if (c == '\r' || c == '\n') {
                if (!m_strInput.isEmpty())
                    HandleFrame(m_strInput);
                m_strInput.clear();
                continue;
            }
            m_strInput.append(c);
            // Bytes after the drop start a new frame, so the tail of an over-long line later
            // arrives as a frame of its own.
            if (m_strInput.size() > INPUT_LIMIT) {
                ++m_nMalformed;
                std::fprintf(stderr, "stratovue-sim: over-long input dropped\n");
                m_strInput.clear();
            }
        }
    }
}

void CSimulator::HandleFrame(const QByteArray& frame)
{
    ++m_nFrames;
    if (m_options.nIdleExitSecs > 0)
        m_idleTimer.start(m_options.nIdleExitSecs * 1000);
    Trace("rx", frame);
    if (m_aFrameLog.size() < FRAME_LOG_LIMIT)
        m_aFrameLog.append(QByteArray::number(NowMs()) + ' ' + Printable(frame));
    // A frame is 'A', two upper-case hex digits of address, 'Z' and at least one body byte;
    // "A0FZS2" addresses 15 with body S2.
    if (frame.size() < 5 || frame[0] != 'A' || !IsUpperHexDigit(frame[1]) ||
        !IsUpperHexDigit(frame[2]) || frame[3] != 'Z') {
        ++m_nMalformed;
        std::fprintf(stderr, "stratovue-sim: malformed frame %s\n", Printable(frame).constData());
        return;
    }
    const int address = HexDigitValue(frame[1]) * 16 + HexDigitValue(frame[2]);
    const QByteArray body = frame.mid(4);
    CSimInstrument* pInstr = FindInstrument(address);
    // No instrument at the address means no reply at all, as on a bus where nobody answers.
    if (!pInstr) {
        ++m_nIgnored;
        return;
    }

    bool bReplaced = false;
    bool bSilent = false;
    QByteArray replacement;
    bool bRawReplacement = false;
    int lateMs = 0;
    int blankLines = 0;
    QByteArray garbage;
    QByteArray lineEnd = "\r\n";
    // Draws bytes 1..255 from the instrument's generator, skipping CR, LF, XON and XOFF so random
    // bytes never end the line or look like flow control.
    auto randomBytes = [pInstr](int count) {
        QByteArray out;
        while (out.size() < count) {
            const char c = char(pInstr->NextRandom() % 255 + 1);
            if (c != '\r' && c != '\n' && c != XON && c != XOFF)
                out.append(c);
        }
        return out;
    };

    const qint64 nowMs = NowMs();
    QList<SSimFault>& faults = pInstr->Faults();
    // Every matching fault applies to this frame: delays and blank lines add up, garbage
    // concatenates, and for the replacement and the line end the last matching fault in the list
    // wins. Expired faults are removed before they can act.
    for (int i = 0; i < faults.size();) {
        SSimFault& f = faults[i];
        if (f.nUntilMs >= 0 && nowMs >= f.nUntilMs) {
            faults.removeAt(i);
            continue;
        }
        // A fault with a command prefix applies only to bodies starting with it, and only then
        // does its count go down.
        if (!f.strCommand.isEmpty() && !body.startsWith(f.strCommand)) {
            ++i;
            continue;
        }
        switch (f.eType) {
        case SSimFault::Silent:
            bSilent = true;
            break;
        case SSimFault::Hash:
            bReplaced = true;
            replacement = "#";
            break;
        case SSimFault::Query:
            bReplaced = true;
            replacement = "?";
            break;
        case SSimFault::Late:
            lateMs += f.nArg;
            break;
        case SSimFault::Garbage:
            garbage += randomBytes(f.nArg);
            break;
        case SSimFault::Noise:
            bReplaced = true;
            replacement = randomBytes(f.nArg);
            break;
        case SSimFault::Long: {
            bReplaced = true;
            replacement.clear();
            // A reading-shaped pattern repeated and cut to nArg bytes, so long=10 gives
            // "21.5&$45.0".
            const QByteArray pattern = "21.5&$45.0$7.1$6.8$9.3&$1013.2$0.40$79$";
            while (replacement.size() < f.nArg)
                replacement += pattern;
            replacement.truncate(f.nArg);
            break;
        }
        case SSimFault::Blank:
            blankLines += f.nArg;
            break;
        case SSimFault::CrOnly:
            lineEnd = "\r";
            break;
        case SSimFault::LfOnly:
            lineEnd = "\n";
            break;
        case SSimFault::Text:
            bReplaced = bRawReplacement = true;
            replacement = f.strText;
            break;
        }
        // Count -1 never runs down; a positive count removes the fault after that many matching
        // frames, silent ones included.
        if (f.nCount > 0 && --f.nCount == 0) {
            faults.removeAt(i);
            continue;
        }
        ++i;
    }
    // Silence beats every other fault and skips Answer entirely, so nothing is sent and no setting
    // changes.
    if (bSilent) {
        Trace("silent", body);
        return;
    }

    QByteArray line;
    // A replacement also skips Answer, so commands such as W1 or K1 have no effect.
    if (bReplaced) {
        line = replacement;
    } else {
        // The address check passes when no instrument on the bus uses the target address.
        const CSimInstrument::SAnswer answer =
            pInstr->Answer(body, [this](int a) { return FindInstrument(a) == nullptr; });
        if (!answer.bAnswer)
            return;
        line = answer.strLine;
    }
    // Output order is blank lines, garbage, the answer, then the line end unless text= asked for
    // raw bytes.
    QByteArray out;
    for (int i = 0; i < blankLines; ++i)
        out += "\r\n";
    out += garbage;
    out += line;
    if (!bRawReplacement)
        out += lineEnd;
    ++m_nAnswered;
    // The delay adds the global option, the instrument's delay property and any late faults, e.g.
    // 10 + 0 + 5000 ms.
    const qint64 delayMs = m_options.nDelayMs + pInstr->GetExtraDelayMs() + lateMs;
    Trace(QByteArray("tx +" + QByteArray::number(delayMs) + " ms").constData(), out);
    Queue(m_clock.nsecsElapsed() + delayMs * 1'000'000, out);
}

// Nothing is queued while unplugged; otherwise the chunk joins the end of the queue and the pump
// tries to send at once.
void CSimulator::Queue(qint64 nNotBeforeNs, const QByteArray& bytes)
{
    if (m_nMasterFd < 0)
        return;
    m_aOut.push_back({nNotBeforeNs, bytes});
    PumpOutput();
}

void CSimulator::ArmPump(qint64 nDelayNs)
{
    // Rounds up to whole milliseconds so the timer never fires before the deadline: 1.2 ms becomes
    // 2 ms. A running timer is only moved to an earlier deadline.
    const int ms = int((nDelayNs + 999'999) / 1'000'000);
    if (!m_pumpTimer.isActive() || m_pumpTimer.remainingTime() > ms)
        m_pumpTimer.start(std::max(ms, 0));
}

void CSimulator::PumpOutput()
{
    // Chunks leave strictly in queue order; a later chunk with a shorter delay waits behind an
    // earlier one.
    while (!m_aOut.empty() && m_nMasterFd >= 0) {
        const qint64 now = m_clock.nsecsElapsed();
        SOutChunk& chunk = m_aOut.front();
        if (now < chunk.nNotBeforeNs) {
            ArmPump(chunk.nNotBeforeNs - now);
            return;
        }
        // After XOFF the pump polls at most every 50 ms and stops waiting two seconds after the
        // XOFF arrived.
        if (m_bXoff) {
            if (now - m_nXoffSinceNs < XOFF_LIMIT_NS) {
                ArmPump(std::min<qint64>(XOFF_LIMIT_NS - (now - m_nXoffSinceNs), 50'000'000));
                return;
            }
            m_bXoff = false;
        }
        if (!m_options.bPaced) {
            WriteMaster(chunk.strBytes);
            m_aOut.pop_front();
            continue;
        }
        // Ten bit times per byte: start bit, eight data bits, stop bit.
        const double byteNs = 1e10 / CurrentBaud();
        // m_fNextByteNs is when the next byte starts on the wire; lifting it to the chunk's
        // release time keeps idle time from turning into credit for a burst.
        if (m_fNextByteNs < double(chunk.nNotBeforeNs))
            m_fNextByteNs = double(chunk.nNotBeforeNs);
        // A byte is handed over once its last bit would have arrived.
        const qint64 due = qint64(std::floor((double(now) - m_fNextByteNs) / byteNs));
        // Five and a half byte times after the start, due is 5: five bytes go out and the next
        // start moves on by five byte times. With due 0 the timer is set for when the next byte
        // completes.
        if (due <= 0) {
            ArmPump(qint64(m_fNextByteNs + byteNs) - now);
            return;
        }
        const qsizetype n = std::min<qsizetype>(due, chunk.strBytes.size());
        WriteMaster(chunk.strBytes.left(n));
        chunk.strBytes.remove(0, n);
        m_fNextByteNs += double(n) * byteNs;
        if (chunk.strBytes.isEmpty())
            m_aOut.pop_front();
    }
}

void CSimulator::WriteMaster(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    // Loops over partial writes and EINTR; because the master is non-blocking, a full pty buffer
    // ends the loop instead of stalling the event loop.
    while (left > 0) {
        const ssize_t n = ::write(m_nMasterFd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Nobody drains the port: a wire would lose the bytes too.
            std::fprintf(stderr, "stratovue-sim: %lld bytes lost, port not read\n",
                         static_cast<long long>(left));
            return;
        }
        p += n;
        left -= n;
    }
}

// Reads once per notification; end of input or a hard error disables the notifier for good, and
// the application quits only when the option asks for it.
void CSimulator::OnStdinReadable()
{
    char buffer[1024];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
        HandleControlBytes(&m_strStdinBuffer, QByteArray(buffer, n));
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    m_pStdinNotifier->setEnabled(false);
    if (m_options.bQuitOnEof) {
        std::fprintf(stderr, "stratovue-sim: control input closed\n");
        QCoreApplication::quit();
    }
}

void CSimulator::OnFifoReadable()
{
    char buffer[1024];
    ssize_t n;
    // Reads until the FIFO is empty; since it is also open for writing here, an empty FIFO yields
    // -1 with EAGAIN rather than 0.
    while ((n = ::read(m_nFifoFd, buffer, sizeof buffer)) > 0)
        HandleControlBytes(&m_strFifoBuffer, QByteArray(buffer, n));
}

// Each source keeps its own buffer, so half a line from stdin never merges with a line from the
// FIFO. Blank lines and lines starting with '#' are skipped, and every reply line goes to stdout.
void CSimulator::HandleControlBytes(QByteArray* pBuffer, const QByteArray& bytes)
{
    pBuffer->append(bytes);
    qsizetype nl;
    while ((nl = pBuffer->indexOf('\n')) >= 0) {
        const QByteArray line = pBuffer->left(nl).trimmed();
        pBuffer->remove(0, nl + 1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        for (const QByteArray& out : Control(line))
            WriteStdout(out);
    }
}

QList<QByteArray> CSimulator::Control(const QByteArray& lineIn)
{
    // Splits the line into the command, the rest, and the rest's first word: "fault 3 late=200
    // cmd=S2" gives command fault, first 3 and afterFirst "late=200 cmd=S2". Every reply ends with
    // one "ok" or "error: ..." line after any data lines.
    QList<QByteArray> out;
    const QByteArray line = lineIn.trimmed();
    const qsizetype sp = line.indexOf(' ');
    const QByteArray command = sp < 0 ? line : line.left(sp);
    const QByteArray rest = sp < 0 ? QByteArray() : line.mid(sp + 1).trimmed();
    const qsizetype sp2 = rest.indexOf(' ');
    const QByteArray first = sp2 < 0 ? rest : rest.left(sp2);
    const QByteArray afterFirst = sp2 < 0 ? QByteArray() : rest.mid(sp2 + 1).trimmed();
    QString error;
    auto fail = [&out](const QString& why) {
        out.append("error: " + why.toLocal8Bit());
        return out;
    };
    auto done = [&out]() {
        out.append("ok");
        return out;
    };
    auto instrumentArg = [&](CSimInstrument** ppInstr) {
        int address = 0;
        if (!ParseAddress(first, &address))
            return false;
        *ppInstr = FindInstrument(address);
        return *ppInstr != nullptr;
    };
    CSimInstrument* pInstr = nullptr;

    if (command == "fault") {
        if (!instrumentArg(&pInstr))
            return fail(QStringLiteral("no instrument at ") + QString::fromLatin1(first));
        SSimFault fault;
        if (!SSimFault::Parse(QString::fromLatin1(afterFirst), NowMs(), &fault, &error))
            return fail(error);
        pInstr->Faults().append(fault);
        return done();
    }
    if (command == "clear") {
        // "clear all" empties every instrument's fault list; otherwise first is the address.
        if (first == "all") {
            for (auto& p : m_aInstruments)
                p->Faults().clear();
            return done();
        }
        if (!instrumentArg(&pInstr))
            return fail(QStringLiteral("no instrument at ") + QString::fromLatin1(first));
        pInstr->Faults().clear();
        return done();
    }
    if (command == "force" || command == "set") {
        if (!instrumentArg(&pInstr))
            return fail(QStringLiteral("no instrument at ") + QString::fromLatin1(first));
        bool ok;
        if (command == "force") {
            // The value is everything after the channel word, so it may hold blanks.
            const qsizetype sp3 = afterFirst.indexOf(' ');
            if (sp3 < 0)
                return fail(QStringLiteral("force ADDR CHANNEL VALUE|off"));
            ok = pInstr->SetProperty(QStringLiteral("force.") +
                                         QString::fromLatin1(afterFirst.left(sp3)),
                                     QString::fromLatin1(afterFirst.mid(sp3 + 1)), &error);
        } else {
            const int oldAddress = pInstr->GetAddress();
            ok = pInstr->SetProperties(QString::fromLatin1(afterFirst), &error);
            // More than one instrument at this address afterwards means a clash: only the address
            // is put back, and other pairs from the same line stay applied.
            int clashes = 0;
            for (const auto& p : m_aInstruments)
                clashes += p->GetAddress() == pInstr->GetAddress() ? 1 : 0;
            if (clashes > 1) {
                QString ignored;
                pInstr->SetProperty(QStringLiteral("address"), QString::number(oldAddress),
                                    &ignored);
                return fail(QStringLiteral("address already on the bus"));
            }
        }
        return ok ? done() : fail(error);
    }
    if (command == "join") {
        // Each join gets a new seed from the incremented counter, so instruments joined later do
        // not share noise. Properties are applied before the address check, so the address in the
        // line, or the default, must be free.
        auto pNew = std::make_unique<CSimInstrument>(++m_nNoiseSeed * 2654435761u);
        if (!pNew->SetProperties(QString::fromLatin1(rest), &error) ||
            !AddInstrument(std::move(pNew), &error))
            return fail(error);
        return done();
    }
    if (command == "leave") {
        if (!instrumentArg(&pInstr))
            return fail(QStringLiteral("no instrument at ") + QString::fromLatin1(first));
        // Erasing the owning pointer destroys the instrument and its faults; pInstr is not used
        // afterwards.
        for (auto it = m_aInstruments.begin(); it != m_aInstruments.end(); ++it) {
            if (it->get() == pInstr) {
                m_aInstruments.erase(it);
                break;
            }
        }
        return done();
    }
    if (command == "unplug") {
        // Instruments and their faults survive an unplug; only the pty, the link and pending
        // output go.
        ClosePty();
        return done();
    }
    if (command == "plug") {
        if (m_nMasterFd >= 0)
            return fail(QStringLiteral("already plugged in"));
        // A replug makes a new pty, possibly with a different slave name, and points the link at
        // it.
        if (!OpenPty(&error))
            return fail(error);
        return done();
    }
    if (command == "inject") {
        QByteArray bytes;
        if (!SSimFault::Unescape(QString::fromLatin1(rest), &bytes))
            return fail(QStringLiteral("bad escape"));
        if (m_nMasterFd < 0)
            return fail(QStringLiteral("unplugged"));
        // Injected bytes are released at once but still pass flow control and pacing, and belong
        // to no frame.
        Queue(m_clock.nsecsElapsed(), bytes);
        return done();
    }
    if (command == "list") {
        for (const auto& p : m_aInstruments)
            out.append("instrument " + p->Describe().toLatin1());
        return done();
    }
    if (command == "stats") {
        out.append(QStringLiteral("frames=%1 answered=%2 ignored=%3 malformed=%4 baud=%5")
                       .arg(m_nFrames)
                       .arg(m_nAnswered)
                       .arg(m_nIgnored)
                       .arg(m_nMalformed)
                       .arg(CurrentBaud())
                       .toLatin1());
        return done();
    }
    if (command == "frames") {
        // Frames received since the last "frames", with their bus time in ms.
        for (const QByteArray& frame : m_aFrameLog)
            out.append("frame " + frame);
        m_aFrameLog.clear();
        return done();
    }
    if (command == "device") {
        out.append(m_strSlaveName.toLocal8Bit());
        return done();
    }
    if (command == "quit") {
        // Deferred to the event loop so the "ok" reply is written before the application quits.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return done();
    }
    return fail(QStringLiteral("unknown command ") + QString::fromLatin1(command));
}
