// Opens a viewer as File > Open would:
// review_demo FILE [--sample idn|ldn ROWS] [--channels 11011] [--screenshot PNG]
//             [--pdf FILE table|graph [landscape]]
#include "base/userinterface.h"
#include "graph/graphtimeformat.h"
#include "review/displayloggeddatadlg.h"
#include "review/viewfiledlg.h"
#include "reviewsamples.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrinter>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {
class CDemoUi : public IUserInterface
{
public:
    void Message(const QString& text, MsgIcon) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void Ask(const QString&, MsgIcon, CYesNoAnswer answer) override { answer(true); }
    void ChooseFile(const SFileChoice&, CFileAnswer answer) override { answer(QString()); }
    void SetWaitText(const QString&) override {}
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Index 1 is always FILE; every option is looked up by name further on, so options can come in
    // any order after it.
    if (args.size() < 2 || args.at(1) == QStringLiteral("--help")) {
        std::fprintf(stderr, "usage: review_demo FILE [--sample idn|ldn ROWS] [--channels 11011] "
                             "[--screenshot PNG]\n");
        return 2;
    }
    const QString path = args.at(1);
    // indexOf gives -1 when the option is absent, and the test for more than zero also skips index
    // 0, the program itself.
    const int nSample = int(args.indexOf(QStringLiteral("--sample")));
    // The option needs both a kind and a row count after it; otherwise no sample is written and
    // FILE is opened as it is.
    if (nSample > 0 && nSample + 2 < args.size()) {
        const int nRows = args.at(nSample + 2).toInt();
        // The sample overwrites FILE itself, and any kind other than "idn" writes a log with three
        // instruments.
        const bool bOk = args.at(nSample + 1) == QStringLiteral("idn")
                             ? WriteSampleRecording(path, nRows)
                             : WriteSampleLog(path, nRows, 3);
        if (!bOk)
            return 1;
    }
    CDemoUi ui;
    CGraphTimeFormat timeFormat;
    std::unique_ptr<CReviewDlg> pDlg;
    // The comparison is case-sensitive, so only a lower-case "ldn" suffix opens the log viewer;
    // every other suffix opens the recording viewer.
    if (QFileInfo(path).suffix() == QStringLiteral("ldn"))
        pDlg = std::make_unique<CDispayLoggedDataDlg>(ui, path, QFileInfo(path).absolutePath(),
                                                      &timeFormat);
    else
        pDlg =
            std::make_unique<CViewFileDlg>(ui, path, QFileInfo(path).absolutePath(), &timeFormat);
    pDlg->resize(1100, 760);
    // Load runs before the channel and print options, so the settings they apply reach loaded
    // data.
    pDlg->Load();
    // --channels 11011: the graph settings, temperature to speed.
    const int nChannels = int(args.indexOf(QStringLiteral("--channels")));
    // Exactly five flag characters are required; each '1' switches a channel on and any other
    // character switches it off, so "11011" gives {1,1,0,1,1}.
    if (nChannels > 0 && nChannels + 1 < args.size() && args.at(nChannels + 1).size() == 5) {
        std::array<int, 5> aChannel{};
        for (int c = 0; c < 5; ++c)
            aChannel[c] = args.at(nChannels + 1).at(c) == u'1' ? 1 : 0;
        pDlg->ApplyGraphSettings(aChannel);
    }
    // --pdf FILE table|graph [landscape]: what Print would put on paper.
    const int nPdf = int(args.indexOf(QStringLiteral("--pdf")));
    if (nPdf > 0 && nPdf + 2 < args.size()) {
        // The dialog is shown and pending events are processed before printing, so it is laid out
        // when PrintTo runs.
        pDlg->show();
        QApplication::processEvents();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(args.at(nPdf + 1));
        // "landscape" is matched anywhere in the arguments, not only after the mode.
        if (args.contains(QStringLiteral("landscape")))
            printer.setPageOrientation(QPageLayout::Landscape);
        // Any mode other than "graph" prints the table (choice 0).
        const int nChoice = args.at(nPdf + 2) == QStringLiteral("graph") ? 1 : 0;
        // The PDF path returns without entering the event loop, so the dialog never waits for the
        // user.
        return pDlg->PrintTo(printer, nChoice, QFileInfo(path).fileName()) ? 0 : 1;
    }
    const int nShot = int(args.indexOf(QStringLiteral("--screenshot")));
    if (nShot > 0 && nShot + 1 < args.size()) {
        pDlg->show();
        // The 300 ms delay lets the shown window paint before grab; quit then ends the exec below.
        QTimer::singleShot(300, [&] {
            pDlg->grab().save(args.at(nShot + 1));
            app.quit();
        });
        return app.exec();
    }
    return pDlg->exec() == QDialog::Accepted ? 0 : 0;
}
