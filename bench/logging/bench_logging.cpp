// bench_logging [samples] [instruments]: writes a log file of the given size (default 100,000
// samples of 8 instruments, about 60 MB) with the logger's own writer, then compares the
// reader with `wc -l` on the same file: the time (best of three) and the peak memory of a
// process that reads the file and keeps every cell as an offset into it, as the log viewer
// does, against the file's size.
#include "logging/logfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

// Keeps each value as its offset and length in the file's bytes.
class COffsetSink : public ILogRowSink
{
public:
    // A cell takes a dozen bytes of the file or more: one allocation for the whole file, as a
    // viewer that knows the file's size makes it.
    COffsetSink(const char* base, qsizetype size) : m_base(base)
    {
        m_cells.reserve(std::size_t(size / 12));
    }
    void OnInstruments(const QList<QByteArrayView>& aNames) override
    {
        m_nColumns = int(aNames.size()) * LOG_CHANNELS;
    }
    void OnRow(QByteArrayView time) override
    {
        m_cells.resize(m_cells.size() + std::size_t(m_nColumns + 1));
        m_nRowStart = m_cells.size() - std::size_t(m_nColumns + 1);
        m_cells[m_nRowStart] = Cell(time);
    }
    void OnValue(int nColumn, QByteArrayView value) override
    {
        m_cells[m_nRowStart + std::size_t(nColumn)] = Cell(value);
    }
    std::size_t Cells() const { return m_cells.size(); }

private:
    struct SCell
    {
        quint32 nOffset;
        quint16 nLength;
    };
    SCell Cell(QByteArrayView v) const { return {quint32(v.data() - m_base), quint16(v.size())}; }
    const char* m_base;
    int m_nColumns = 0;
    std::size_t m_nRowStart = 0;
    std::vector<SCell> m_cells;
};

long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Child mode: read the file once, report rows, cells and the peak resident size.
int ReadOnce(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QElapsedTimer timer;
    timer.start();
    // Mapped, as a viewer that keeps offsets into the file would hold it.
    const uchar* mapped = file.map(0, file.size());
    if (!mapped)
        return 1;
    const QByteArrayView bytes(reinterpret_cast<const char*>(mapped), file.size());
    const qint64 readNs = timer.nsecsElapsed();
    COffsetSink sink(bytes.constData(), bytes.size());
    const SLogReadResult result = ReadLog(bytes, sink);
    std::printf("%lld %zu %ld %.3f %.3f\n", static_cast<long long>(result.nRows), sink.Cells(),
                PeakKb(), readNs / 1e9, (timer.nsecsElapsed() - readNs) / 1e9);
    return 0;
}

double BestOf3(const QString& program, const QStringList& args, QByteArray* pOut)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(program, args);
        process.waitForFinished(-1);
        best = std::min(best, timer.nsecsElapsed() / 1e9);
        if (pOut)
            *pOut = process.readAllStandardOutput();
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--read"))
        return ReadOnce(args.at(2));

    const int samples = args.size() > 1 ? args.at(1).toInt() : 100000;
    const int instruments = args.size() > 2 ? args.at(2).toInt() : 8;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.ldn"));
    {
        // The writer's own lines, in one go: the file is the test, not the writer.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QDateTime time(QDate(2026, 1, 1), QTime(0, 0));
        for (int s = 0; s < samples; ++s, time = time.addSecs(60)) {
            QByteArray block = LogTimeLine(time).toLatin1() + "\r\r\n";
            for (int i = 0; i < instruments; ++i) {
                const QString t = QString::number(20.0 + (s % 97) / 10.0, 'f', 1);
                block += LogInstrumentLine(
                             QStringLiteral("Cleanroom bay %1").arg(i + 1, 2, 10, QLatin1Char('0')),
                             QString::asprintf("%.3d", i + 1),
                             {t + QStringLiteral("  C"), QStringLiteral("45.2 %"),
                              QStringLiteral("9.3  C"), QStringLiteral("1013.2 mBar"),
                              QStringLiteral("1.25 m/s")})
                             .toLatin1() +
                         "\r\r\n";
            }
            file.write(block);
        }
    }
    const double size = double(QFile(path).size());
    const double wc = BestOf3(QStringLiteral("wc"), {QStringLiteral("-l"), path}, nullptr);
    QByteArray out;
    const double read =
        BestOf3(QCoreApplication::applicationFilePath(), {QStringLiteral("--read"), path}, &out);
    const QList<QByteArray> figures = out.trimmed().split(' ');
    const double peak = figures.value(2).toDouble() * 1024.0;
    std::printf("file: %d samples x %d instruments, %.1f MB, %s rows, %s cells\n", samples,
                instruments, size / 1e6, figures.value(0).constData(),
                figures.value(1).constData());
    std::printf("wc -l: %.3f s; reader process: %.3f s; ratio %.1f (target <= 10)\n", wc, read,
                read / wc);
    std::printf("  in the reader process: file read %s s, interpretation %s s\n",
                figures.value(3).constData(), figures.value(4).constData());
    std::printf("reader peak memory: %.1f MB; ratio to file size %.2f (target <= 3)\n", peak / 1e6,
                peak / size);
    return 0;
}
