// Review benchmarks, figures as ratios measured in one run:
//   open   a 1,000,000-row recording until its table shows (and until its graph is ready):
//          time / `wc -l`, peak RSS / file size, medians of --runs runs
//   export 30000 rows x 40 columns: time / a bare libxlsxwriter program writing the same cells
//   print  2N rows / N rows to PDF
// bench_review [--rows N] [--runs N] [--print-rows N] [--only open|export|print]
#include "base/userinterface.h"
#include "graph/graphtimeformat.h"
#include "graph/graphwnd.h"
#include "review/excelexport.h"
#include "review/reviewmodel.h"
#include "review/reviewrules.h"
#include "review/reviewtable.h"
#include "review/viewfiledlg.h"
#include "reviewsamples.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sys/resource.h>
#include <vector>
#include <xlsxwriter.h>

namespace {
// Runs the dialogs without a user: messages go to stderr, every question is answered yes, every
// file choice is answered with m_strFile, and wait text is dropped.
class CQuietUi : public IUserInterface
{
public:
    void Message(const QString& text, MsgIcon) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void Ask(const QString&, MsgIcon, CYesNoAnswer answer) override { answer(true); }
    void ChooseFile(const SFileChoice&, CFileAnswer answer) override { answer(m_strFile); }
    void SetWaitText(const QString&) override {}
    QString m_strFile;
};

// ru_maxrss is the process's peak resident size, in kilobytes on Linux. Because it covers the
// whole process, the viewer runs in a process of its own.
long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// In a process of its own, so the peak memory is the viewer's alone.
int OpenAndShow(const QString& path)
{
    CQuietUi ui;
    CGraphTimeFormat timeFormat;
    QElapsedTimer timer;
    // The timer starts before the dialog is constructed, so the first figure covers construction,
    // Load, show and one synchronous repaint of the table.
    timer.start();
    CViewFileDlg dlg(ui, path, QFileInfo(path).absolutePath(), &timeFormat);
    dlg.resize(1100, 760);
    dlg.Load();
    dlg.show();
    QApplication::processEvents();
    dlg.GetTableView()->viewport()->repaint();
    const qint64 nMs = timer.elapsed();
    const long nTableRssKb = PeakRssKb();
    // A large file's graph follows the table.
    while (!dlg.GetGraph() || dlg.GetGraph()->GetGraphCount() < 5)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    QApplication::processEvents();
    const qint64 nGraphMs = timer.elapsed();
    const long nGraphRssKb = PeakRssKb();
    // Scrolling: a jump to the end and a page back, as a user dragging the bar would.
    timer.restart();
    // Jumps to row rowCount·i/50; with 1,000,000 rows that is rows 0, 20000, ..., 980000, each
    // followed by a synchronous repaint.
    for (int i = 0; i < 50; ++i) {
        dlg.GetTableView()->scrollTo(
            dlg.GetModel()->index(int(dlg.GetModel()->rowCount() * i / 50), 0));
        dlg.GetTableView()->viewport()->repaint();
    }
    const qint64 nScrollMs = timer.elapsed();
    // Prints five numbers in the order BenchOpen's enum expects: table ms, table KiB, graph ms,
    // graph KiB, scroll ms.
    std::printf("%lld %ld %lld %ld %lld\n", static_cast<long long>(nMs), nTableRssKb,
                static_cast<long long>(nGraphMs), nGraphRssKb, static_cast<long long>(nScrollMs));
    return 0;
}

double Seconds(const std::function<void()>& fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    return double(timer.nsecsElapsed()) / 1e9;
}

// For an even count the upper middle is taken, so [1,2,3,4] gives 3. Empty input gives 0.
double Median(std::vector<double> a)
{
    std::sort(a.begin(), a.end());
    return a.empty() ? 0 : a[a.size() / 2];
}

// Each run opens the file in a viewer process of its own, and `wc -l` reads the same file just
// before it; the figures are the medians of the runs.
void BenchOpen(const QString& strExe, const QString& folder, int nRows, int nRuns)
{
    const QString path = folder + QStringLiteral("/bench.idn");
    WriteSampleRecording(path, nRows);
    const double dSize = double(QFileInfo(path).size());
    // wc -l reads the file from the page cache as the viewer will.
    QProcess::execute(QStringLiteral("wc"), {QStringLiteral("-l"), path});
    // The order must match the five numbers that OpenAndShow prints. FIGURES is their count.
    enum
    {
        TABLE_S,
        TABLE_RSS,
        GRAPH_S,
        GRAPH_RSS,
        SCROLL_MS,
        FIGURES
    };
    std::vector<double> aWc;
    std::array<std::vector<double>, FIGURES> aFigures;
    for (int run = 0; run < nRuns; ++run) {
        // Each run times a wc -l just before starting this same program with --open, which main
        // routes to OpenAndShow.
        aWc.push_back(Seconds([&] {
            QProcess wc;
            wc.start(QStringLiteral("wc"), {QStringLiteral("-l"), path});
            wc.waitForFinished(-1);
        }));
        QProcess child;
        child.start(strExe, {QStringLiteral("--open"), path});
        child.waitForFinished(-1);
        const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
        // A child that prints fewer than five numbers ends this benchmark without printing any
        // figures.
        if (out.size() < FIGURES) {
            std::printf("open: the viewer process failed\n");
            return;
        }
        for (int f = 0; f < FIGURES; ++f)
            aFigures[size_t(f)].push_back(out.at(f).toDouble());
    }
    const double dWc = Median(aWc);
    // Milliseconds become seconds and KiB become bytes; e.g. 2500 ms gives 2.5 s, and 1,200,000
    // KiB gives 1,228,800,000 bytes, which is then divided by the file size.
    const double dTable = Median(aFigures[TABLE_S]) / 1000;
    const double dTableRss = Median(aFigures[TABLE_RSS]) * 1024;
    const double dGraph = Median(aFigures[GRAPH_S]) / 1000;
    const double dGraphRss = Median(aFigures[GRAPH_RSS]) * 1024;
    std::printf("open %d rows (%.1f MB), medians of %d runs; wc -l %.3f s\n", nRows, dSize / 1e6,
                nRuns, dWc);
    std::printf("     until the table shows: %.3f s, ratio to wc -l %.1f (target <= 10); "
                "peak RSS %.1f MB, ratio to file size %.2f (target <= 3)\n",
                dTable, dTable / dWc, dTableRss / 1e6, dTableRss / dSize);
    std::printf("     graph of 5 x %d points ready: %.3f s, ratio to wc -l %.1f; "
                "peak RSS %.1f MB, ratio to file size %.2f\n",
                nRows, dGraph, dGraph / dWc, dGraphRss / 1e6, dGraphRss / dSize);
    std::printf("     50 scroll jumps with repaint: %.0f ms\n", Median(aFigures[SCROLL_MS]));
}

void BenchExport(const QString& folder)
{
    const int nRows = EXPORT_MAX_ROWS;
    const QString path = folder + QStringLiteral("/bench.ldn");
    WriteSampleLog(path, nRows, 8);
    CReviewTable table;
    SLogLoadInfo info;
    LoadLogFile(path, table, info);
    SExportSource source;
    source.pTable = &table;
    // mid(1) drops the first header, the column whose cells are split into date and time below.
    source.aTitles = table.Headers().mid(1);

    // The bare program gets its cells ready-made; only the writing is timed.
    std::vector<QByteArray> aDates, aTimes;
    std::vector<double> aValues;
    const int nValues = int(source.aTitles.size());
    std::vector<QByteArray> aTitles;
    for (const QString& title : source.aTitles)
        aTitles.push_back(title.toUtf8());
    // Values are stored row-major, with row r and column c at r·nValues + c.
    for (int r = 0; r < nRows; ++r) {
        aDates.push_back(TimeTextDate(table.Cell(r, 0)).toUtf8());
        aTimes.push_back(TimeTextTime(table.Cell(r, 0)).toUtf8());
        for (int c = 0; c < nValues; ++c)
            aValues.push_back(table.Value(r, 1 + c));
    }
    const QByteArray bare = QFile::encodeName(folder + QStringLiteral("/bare.xlsx"));
    const double dBare = Seconds([&] {
        lxw_workbook* pBook = workbook_new(bare.constData());
        lxw_worksheet* pSheet = workbook_add_worksheet(pBook, nullptr);
        // The bare program writes titles in row 0 and data from row 2, with DATE and TIME first
        // and the values after.
        worksheet_write_string(pSheet, 0, 0, "DATE", nullptr);
        worksheet_write_string(pSheet, 0, 1, "TIME", nullptr);
        for (int c = 0; c < nValues; ++c)
            worksheet_write_string(pSheet, 0, lxw_col_t(2 + c), aTitles[size_t(c)].constData(),
                                   nullptr);
        for (int r = 0; r < nRows; ++r) {
            worksheet_write_string(pSheet, lxw_row_t(2 + r), 0, aDates[size_t(r)].constData(),
                                   nullptr);
            worksheet_write_string(pSheet, lxw_row_t(2 + r), 1, aTimes[size_t(r)].constData(),
                                   nullptr);
            for (int c = 0; c < nValues; ++c)
                worksheet_write_number(pSheet, lxw_row_t(2 + r), lxw_col_t(2 + c),
                                       aValues[size_t(r) * size_t(nValues) + size_t(c)], nullptr);
        }
        // workbook_close writes the file, so the write falls inside the timed span.
        workbook_close(pBook);
    });
    const double dOurs = Seconds(
        [&] { WriteExportWorkbook(folder + QStringLiteral("/ours.xlsx"), source, 0, nRows); });
    // A ratio above 1 means the program's export is slower than the bare one.
    std::printf("export %d rows x %d columns: %.3f s, bare libxlsxwriter %.3f s, ratio %.2f "
                "(target <= 1.3)\n",
                nRows, nValues, dOurs, dBare, dOurs / dBare);
}

void BenchPrint(const QString& folder, int nRows)
{
    CQuietUi ui;
    CGraphTimeFormat timeFormat;
    // Each call writes a fresh recording of n rows and loads it outside the timing. Only PrintTo
    // into the PDF printer is timed.
    auto printRows = [&](int n) {
        const QString path = folder + QStringLiteral("/print%1.idn").arg(n);
        WriteSampleRecording(path, n);
        CViewFileDlg dlg(ui, path, folder, &timeFormat);
        dlg.Load();
        return Seconds([&] {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(folder + QStringLiteral("/print.pdf"));
            dlg.PrintTo(printer, 0, QStringLiteral("Bench"));
        });
    };
    // The returned time is discarded.
    printRows(100); // fonts and the PDF engine start once, outside the figures
    const double dN = printRows(nRows);
    // When print time grows in proportion to rows, this ratio is near 2.
    const double d2N = printRows(2 * nRows);
    std::printf("print %d rows to PDF %.3f s, %d rows %.3f s, ratio %.2f (target about 2.0)\n",
                nRows, dN, 2 * nRows, d2N, d2N / dN);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exactly two arguments, "--open" and a path, select child mode, which is how BenchOpen starts
    // this same program.
    if (args.size() == 3 && args.at(1) == QStringLiteral("--open"))
        return OpenAndShow(args.at(2));
    int nRows = 1000000;
    // indexOf returns −1 when the flag is absent, and > 0 excludes the program name at index 0.
    // The value must follow the flag, and non-numeric text gives 0.
    const int nRowsArg = int(args.indexOf(QStringLiteral("--rows")));
    if (nRowsArg > 0 && nRowsArg + 1 < args.size())
        nRows = args.at(nRowsArg + 1).toInt();
    int nPrintRows = 5000;
    const int nPrintArg = int(args.indexOf(QStringLiteral("--print-rows")));
    if (nPrintArg > 0 && nPrintArg + 1 < args.size())
        nPrintRows = args.at(nPrintArg + 1).toInt();
    // --only open|export|print runs one of the three.
    const int nOnlyArg = int(args.indexOf(QStringLiteral("--only")));
    const QString strOnly =
        nOnlyArg > 0 && nOnlyArg + 1 < args.size() ? args.at(nOnlyArg + 1) : QString();
    int nRuns = 5;
    const int nRunsArg = int(args.indexOf(QStringLiteral("--runs")));
    // At least one run, so each median has a value.
    if (nRunsArg > 0 && nRunsArg + 1 < args.size())
        nRuns = std::max(1, args.at(nRunsArg + 1).toInt());
    // The temporary folder, with every file the benchmarks wrote, is removed when main returns.
    QTemporaryDir dir;
    // An empty --only runs all three in order; any other unrecognised value runs none.
    if (strOnly.isEmpty() || strOnly == QStringLiteral("open"))
        BenchOpen(app.applicationFilePath(), dir.path(), nRows, nRuns);
    if (strOnly.isEmpty() || strOnly == QStringLiteral("export"))
        BenchExport(dir.path());
    if (strOnly.isEmpty() || strOnly == QStringLiteral("print"))
        BenchPrint(dir.path(), nPrintRows);
    return 0;
}
