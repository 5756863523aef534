// Instrument windows under load: the time of one reading (Update() plus the chart repaint)
// with full charts, and the memory each window costs, with 64 windows updating together.
// Run on demand:  QT_QPA_PLATFORM=offscreen bench_monitor [--windows N] [--rounds N]
//                 QT_QPA_PLATFORM=offscreen bench_monitor --screenshot /tmp/window.png

#include "monitor/displayinstr.h"
#include "monitor/displayinstrdlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Reads this process's resident set from /proc/self/statm, whose second field counts resident
// pages; multiplying by 4 gives KiB for 4 KiB pages. It returns 0 when the file cannot be opened
// or has only one field.
long ResidentKiB()
{
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = file.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLong() * 4 : 0;
}

// A plausible reading drifting with the sample number.
void FeedReading(CDisplayInstr& instr, int n, int seed)
{
    // t advances 0.05 per sample and is offset by seed, so each window (seed = its index) follows
    // its own phase of the same curves; e.g. sample 20 with seed 3 gives t = 4.0.
    const double t = n * 0.05 + seed;
    // All eight fields are set as text with fixed decimals before Update() is called once, so that
    // one Update() sees one complete reading.
    instr.m_strField[0] = QString::number(22.0 + 3.0 * std::sin(t), 'f', 1);
    instr.m_strField[1] = QString::number(48.0 + 10.0 * std::sin(t * 0.7 + 1), 'f', 1);
    instr.m_strField[2] = QString::number(9.5 + 1.5 * std::sin(t * 0.7), 'f', 1);
    instr.m_strField[3] = QString::number(8.1 + 1.2 * std::sin(t * 0.7), 'f', 1);
    instr.m_strField[4] = QString::number(10.5 + 2.0 * std::sin(t * 0.5), 'f', 1);
    instr.m_strField[5] = QString::number(1012.0 + 6.0 * std::sin(t * 0.2), 'f', 1);
    const double speed = 2.5 + 1.5 * std::sin(t * 1.3);
    instr.m_strField[6] = QString::number(speed, 'f', 2);
    // Field 7 is derived from the same speed as field 6, so the two move together; e.g. speed 2.50
    // gives 492.1.
    instr.m_strField[7] = QString::number(speed * 196.85, 'f', 1);
    instr.Update();
}

// Builds an instrument with no window of its own, for the dialog that main creates later. The
// address drives the names: address 7 gives user code "Clean room 7", serial "KT24007" and title
// "Instr. Clean room 7 (addr 007)", since %.3d pads to three digits.
std::unique_ptr<CDisplayInstr> MakeInstr(int address)
{
    auto instr = std::make_unique<CDisplayInstr>();
    instr->m_nAddress = address;
    instr->m_strUserCode = QStringLiteral("Clean room %1").arg(address);
    instr->m_strSerialNum = QStringLiteral("KT%1").arg(24000 + address);
    instr->m_strModel = QStringLiteral("KT7300.2");
    instr->m_nTempUnit = TEMP_UNIT_CELSIUS;
    instr->m_wAlertStatus = ALERT_BIT_TEMP_HIGH | ALERT_BIT_HUM_HIGH;
    instr->m_nAlertLevel[ALERT_E_TEMP_HIGH] = 245;
    instr->m_nAlertLevel[ALERT_G_HUM_HIGH] = 900;
    instr->SetTitle(
        QString::asprintf("Instr. %s (addr %.3d)", qPrintable(instr->m_strUserCode), address));
    instr->EnableSetup(true);
    return instr;
}

// Sample numbers 0, 4, ..., 188 step t by 0.2 per point instead of 0.05, so the 48 points show
// visible movement. processEvents lets the shown window lay out and paint before grab() copies it.
// The result, 0 when saved and 1 otherwise, becomes the exit code.
int Screenshot(const QString& path)
{
    auto instr = MakeInstr(7);
    CDisplayInstrDlg window(instr.get());
    window.show();
    for (int n = 0; n < 48; ++n)
        FeedReading(*instr, n * 4, 0);
    QApplication::processEvents();
    const bool ok = window.grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(path));
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    int windows = 64;
    int rounds = 200;
    // The bound i + 1 < size guarantees each flag has a value after it, so a flag given last is
    // ignored. toInt yields 0 for text that is not a number. --screenshot returns at once,
    // skipping the benchmark.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--screenshot"))
            return Screenshot(args.at(i + 1));
        if (args.at(i) == QLatin1String("--windows"))
            windows = args.at(i + 1).toInt();
        if (args.at(i) == QLatin1String("--rounds"))
            rounds = args.at(i + 1).toInt();
    }

    // Three RSS samples bracket the phases: base before anything, models after the instruments and
    // full charts, and views after the dialogs. Each printed memory figure is a difference of two
    // samples divided by windows.
    const long base = ResidentKiB();
    std::vector<std::unique_ptr<CDisplayInstr>> instrs;
    for (int i = 0; i < windows; ++i) {
        instrs.push_back(MakeInstr(i + 1));
        // 1500 readings per instrument fill each chart before any timing, so every measurement
        // runs against full charts.
        for (int n = 0; n < 1500; ++n)
            FeedReading(*instrs.back(), n, i);
    }
    const long models = ResidentKiB();

    // The core alone, as the headless mode runs it.
    QElapsedTimer timer;
    timer.start();
    // Sample numbers continue from 1500, so the curves carry on from where the fill stopped.
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < windows; ++i)
            FeedReading(*instrs[i], 1500 + r, i);
    // The average is over rounds × windows readings, in microseconds; e.g. 200 × 64 = 12800
    // readings and 25.6 ms elapsed give 2.0 us.
    const double coreUs = timer.nsecsElapsed() / (double(rounds) * windows) / 1e3;

    // The paint routine alone, into an image of the chart's size.
    QImage image(420, 146, QImage::Format_RGB32);
    timer.start();
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < windows; ++i) {
            // Each chart gets its own painter, which ends when the scope closes, before the next
            // chart is drawn into the same reused image.
            QPainter painter(&image);
            PaintScrollChart(instrs[i]->m_chart, painter, image.rect());
        }
    }
    const double paintOnlyUs = timer.nsecsElapsed() / (double(rounds) * windows) / 1e3;

    // The dialogs are created only after the models sample, so views − models counts the widgets
    // alone.
    std::vector<std::unique_ptr<CDisplayInstrDlg>> dialogs;
    for (auto& instr : instrs) {
        dialogs.push_back(std::make_unique<CDisplayInstrDlg>(instr.get()));
        dialogs.back()->show();
    }
    // Pending show, layout and first paint events are handled here, outside the RSS sample and the
    // timed loop.
    QApplication::processEvents();
    const long views = ResidentKiB();

    // One round = every window gets a reading and repaints its chart, as a polling cycle does.
    qint64 updateNs = 0;
    qint64 paintNs = 0;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < windows; ++i) {
            // Update and repaint are timed separately for each reading and summed. The two sums
            // give the three averages printed below.
            timer.start();
            FeedReading(*instrs[i], 1500 + rounds + r, i);
            updateNs += timer.nsecsElapsed();
            timer.start();
            // repaint() paints synchronously, so the full cost of painting falls inside the timed
            // span.
            dialogs[i]->Chart()->repaint();
            paintNs += timer.nsecsElapsed();
        }
    }
    // Events still queued are flushed outside the measurement.
    QApplication::processEvents();
    const double readings = double(rounds) * windows;
    std::printf("windows: %d, points per series: %zu, rounds: %d\n", windows,
                instrs.front()->m_chart.GetSeries(SERIES_TEMPERATURE)->m_mapPoints.size(), rounds);
    std::printf("Update(), no window:        %8.1f us per reading\n", coreUs);
    std::printf("paint routine into an image:%8.1f us per chart\n", paintOnlyUs);
    std::printf("Update() alone:             %8.1f us per reading\n", updateNs / readings / 1e3);
    std::printf("chart repaint (420x170):    %8.1f us per reading\n", paintNs / readings / 1e3);
    std::printf("Update() + repaint:         %8.1f us per reading\n",
                (updateNs + paintNs) / readings / 1e3);
    std::printf("memory, state + full chart: %8.1f KiB per window\n",
                double(models - base) / windows);
    std::printf("memory, widgets:            %8.1f KiB per window\n",
                double(views - models) / windows);
    std::printf("memory, total:              %8.1f KiB per window (%ld KiB for %d)\n",
                double(views - base) / windows, views - base, windows);
    // The dialogs are destroyed before the instruments, because each dialog holds a raw pointer to
    // its instrument.
    dialogs.clear();
    instrs.clear();
    return 0;
}
