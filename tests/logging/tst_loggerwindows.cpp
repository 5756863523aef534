// The logging window and the logger setup dialog, offscreen, with the clock pinned.
#include "app/stratovueapp.h"
#include "logging/instrloggerdlg.h"
#include "logging/instrloggersetupdlg.h"
#include "logging/logtablemodel.h"
#include "logtestutil.h"
#include "monitor/displayinstr.h"
#include "scriptedui.h"

#include <QtTest>
#include <QtWidgets>

#include <memory>

namespace {

// A program with instruments whose windows have shown one reading each.
struct SProgram
{
    // Declared before app, so the folder exists when app is built and is removed only after app is
    // destroyed, together with everything written inside it.
    QTemporaryDir dir;
    CStratovueApp app;

    SProgram()
    {
        // Both the program folder and the log file live in the temporary folder, so no test writes
        // outside it.
        app.SetProgramFolder(dir.path());
        app.m_strLogFilePath = dir.filePath(QStringLiteral("LogInstr.ldn"));
    }
    // Registers one instrument: a window for its address shows one reading, and the record is
    // appended to m_aInstrStatus. The returned index is what Record and SetAt take. A non-zero
    // japan turns on the record's Japan mode.
    int Add(const char* address, const char* user, const char* model, int japan = 0)
    {
        CInstrStatus record;
        record.m_strAddress = QString::fromLatin1(address);
        record.m_strUserCode = QString::fromLatin1(user);
        record.m_strModel = QString::fromLatin1(model);
        record.m_bJapanMode = japan;
        ShownWindow(app.m_instrWindows, record.GetAddressValue(), model);
        return app.m_aInstrStatus.Add(record);
    }
    // Returns the record by value, so a test edits a copy and must store it back with SetAt before
    // the code under test sees the change.
    CInstrStatus Record(int i) const { return app.m_aInstrStatus.GetAt(i); }
};

// Writes a screenshot only when STRATOVUE_SHOTS names a folder, and the suffix of name picks the
// image format; with the variable unset or empty nothing happens.
void SaveShot(QWidget& widget, const char* name)
{
    const QByteArray folder = qgetenv("STRATOVUE_SHOTS");
    if (!folder.isEmpty())
        widget.grab().save(QString::fromLocal8Bit(folder) + u'/' + QLatin1String(name));
}

} // namespace

class tst_LoggerWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runFromStartToEndLogging();
    void titleBlinksAndStopAndClearAsk();
    void newRunRebuildsTheColumns();
    void setupModelRulesAndRestrictedMode();
    void setupAppliesToAllOnceAndStoresOnClick();
    void setupOkChecksInOrder();
};

void tst_LoggerWindows::runFromStartToEndLogging()
{
    SProgram p;
    p.Add("003", "Duct", "KT7300.2");
    const int hall = p.Add("010", "Hall", "KT7300.1");
    CInstrStatus record = p.Record(hall);
    // Hall logs temperature, dew point and humidity in mode 2, which the cells show as g/m3. Duct
    // keeps no channel and so gets no column.
    record.m_bLogTemp = record.m_bLogDewPoint = 1;
    record.m_nLogHumidity = 2;
    record.m_bLogAny = 1;
    p.app.m_aInstrStatus.SetAt(hall, record);

    CScriptedUi ui;
    CInstrLoggerDlg dlg(p.app, ui);
    // The dialog lives on the stack, so it must not delete itself when closed.
    dlg.setAttribute(Qt::WA_DeleteOnClose, false);
    QDateTime now = At("2026/12/17 09:59:40");
    // The lambda reads now by reference, so each later assignment to now moves the dialog's time.
    dlg.SetClock([&now] { return now; });
    // A run from 10:00 to 10:03 at one minute, started 20 seconds before its first due time.
    dlg.StartRun(At("2026/12/17 10:00:00"), At("2026/12/17 10:03:00"), 1);
    QVERIFY(dlg.IsRunning() && dlg.IsSampleTimerActive() && dlg.IsBlinkTimerActive());
    QVERIFY(!dlg.StartButton()->isEnabled());
    QVERIFY(dlg.StopButton()->isEnabled());
    CLogTableModel* model = dlg.Model();
    QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Date Time");
    // Only the second instrument is logged: it has the first instrument column.
    QCOMPARE(model->InstrumentColumns(), QStringList{"Hall (010)"});
    // The start row carries the clock cut to the minute, so 09:59:40 is shown as 09:59:00.
    QCOMPARE(model->Text(0, 0), "2026/12/17 09:59:00");
    QCOMPARE(model->Text(0, 1), "START LOGGING");
    // Starting a run leaves the log file empty; only samples write blocks.
    QCOMPARE(ReadAll(p.app.m_strLogFilePath), QByteArray());

    // Ticks come every 30 seconds. 09:59:40 is before the 10:00 due time, and 10:00:10, 10:01:10
    // and 10:02:10 each take one sample. The ticks in between fall short of the next due minute.
    // The 10:02 sample ends the run because its next due time, 10:03, reaches the stop.
    for (const char* tick : {"2026/12/17 09:59:40", "2026/12/17 10:00:10", "2026/12/17 10:00:40",
                             "2026/12/17 10:01:10", "2026/12/17 10:01:40", "2026/12/17 10:02:10"}) {
        now = At(tick);
        dlg.OnSampleTimer();
    }
    QVERIFY(!dlg.IsRunning());
    QVERIFY(!dlg.IsSampleTimerActive() && !dlg.IsBlinkTimerActive());
    QVERIFY(dlg.StartButton()->isEnabled());
    QVERIFY(!dlg.StopButton()->isEnabled());
    QCOMPARE(dlg.windowTitle(), "Instrument Datalogging");
    // Twenty rows: the start row, six rows for each of three samples (temperature, humidity, dew
    // point, pressure, speed and a blank separator), and the end row.
    QCOMPARE(model->rowCount(), 1 + 3 * 6 + 1);
    const QStringList column1 = {"(T) 21.5  C", "(H) 8.61 g/m3", "(D) 9.3  C", "---", "---", ""};
    for (int r = 0; r < 6; ++r)
        QCOMPARE(model->Text(1 + r, 1), column1.at(r));
    // Only the first row of a block carries the time. Row 13 is 1 + 2 * 6, the first row of the
    // third block.
    QCOMPARE(model->Text(1, 0), "2026/12/17 10:00:00");
    QCOMPARE(model->Text(2, 0), "");
    QCOMPARE(model->Text(13, 0), "2026/12/17 10:02:00");
    // Unlike the start row, the end row keeps the seconds of the tick that ended the run.
    QCOMPARE(model->Text(19, 0), "2026/12/17 10:02:10");
    QCOMPARE(model->Text(19, 1), "END LOGGING");
    // The file has one line per logged instrument: user code and address, then the five channels
    // joined by '#' with a trailing '#'. Unlogged channels appear as '---', and each line ends
    // with \r\r\n.
    const QByteArray line = "Hall(010)#21.5  C#8.61 g/m3#9.3  C#---#---#\r\r\n";
    QCOMPARE(ReadAll(p.app.m_strLogFilePath), "DATE-TIME: 2026/12/17 10:00:00\r\r\n" + line +
                                                  "DATE-TIME: 2026/12/17 10:01:00\r\r\n" + line +
                                                  "DATE-TIME: 2026/12/17 10:02:00\r\r\n" + line);
    // A run that opens and writes the file without trouble shows no message.
    QVERIFY(ui.m_aMessages.isEmpty());
    // Shown only so SaveShot has something to grab.
    dlg.show();
    SaveShot(dlg, "logger-window.png");
}

void tst_LoggerWindows::titleBlinksAndStopAndClearAsk()
{
    SProgram p;
    p.Add("003", "Duct", "KT7300.2");
    CInstrStatus record = p.Record(0);
    record.m_bLogTemp = record.m_bLogAny = 1;
    p.app.m_aInstrStatus.SetAt(0, record);
    // The log file is a folder: it can be neither emptied nor written.
    p.app.m_strLogFilePath = p.dir.path();
    CScriptedUi ui;
    // Four answers in the order they are asked: the two stop confirmations, then the two clear
    // confirmations, each No before Yes.
    ui.m_aAnswers = {false, true, false, true};
    CInstrLoggerDlg dlg(p.app, ui);
    dlg.setAttribute(Qt::WA_DeleteOnClose, false);
    QDateTime now = At("2026/12/17 10:00:00");
    dlg.SetClock([&now] { return now; });
    // Interval 0 keeps the next due time at the start, so every tick samples. The first message
    // comes from StartRun, which cannot open the file.
    dlg.StartRun(now, At("2026/12/17 12:00:00"), 0);
    QCOMPARE(ui.m_aMessages, QStringList{"ERROR: unable to open LogInstr file."});
    // The sample still fills its block although the write fails and adds an error message. The 7
    // rows are the start row plus one six-row block.
    dlg.OnSampleTimer();
    QCOMPARE(ui.m_aMessages.size(), 2);
    QCOMPARE(ui.m_aIcons.last(), MsgIcon::Error);
    QCOMPARE(dlg.Model()->rowCount(), 7); // rows still added
    // Each blink toggles the RUNNING suffix. The third call leaves it on, so the later title check
    // shows that stopping restores the plain title.
    dlg.OnBlinkTimer();
    QCOMPARE(dlg.windowTitle(), "Instrument Datalogging  (RUNNING)");
    dlg.OnBlinkTimer();
    QCOMPARE(dlg.windowTitle(), "Instrument Datalogging");
    dlg.OnBlinkTimer();

    // stopped.m_value holds the result the dialog reports through the callback made by Answer().
    CAnswerProbe<bool> stopped;
    dlg.StopWithConfirmation(stopped.Answer()); // No
    QVERIFY(stopped.m_value == false);
    QVERIFY(dlg.IsRunning());
    dlg.StopWithConfirmation(stopped.Answer()); // Yes
    QVERIFY(stopped.m_value == true);
    QVERIFY(!dlg.IsRunning());
    QCOMPARE(dlg.windowTitle(), "Instrument Datalogging");
    QCOMPARE(ui.m_aQuestions.last(), "WARNING: Confirm stop logging ?");
    QCOMPARE(ui.m_aQuestionIcons.last(), MsgIcon::Exclamation);

    // Clearing asks first. The No keeps all 7 rows; the Yes removes every row, the start row
    // included.
    dlg.ClearButton()->click(); // No
    QCOMPARE(dlg.Model()->rowCount(), 7);
    dlg.ClearButton()->click(); // Yes
    QCOMPARE(ui.m_aQuestions.last(), "WARNING: Confirm clearing all data logged ?");
    QCOMPARE(dlg.Model()->rowCount(), 0);
}

void tst_LoggerWindows::newRunRebuildsTheColumns()
{
    SProgram p;
    p.Add("003", "Duct", "KT7300.2");
    p.Add("010", "Hall", "KT7300.1");
    CInstrStatus record = p.Record(0);
    record.m_bLogTemp = record.m_bLogAny = 1;
    p.app.m_aInstrStatus.SetAt(0, record);
    CScriptedUi ui;
    CInstrLoggerDlg dlg(p.app, ui);
    dlg.setAttribute(Qt::WA_DeleteOnClose, false);
    QDateTime now = At("2026/12/17 10:00:00");
    dlg.SetClock([&now] { return now; });
    // First run: one hour at a one-minute interval, sampled once and then stopped with a Yes.
    dlg.StartRun(now, now.addSecs(3600), 1);
    dlg.OnSampleTimer();
    ui.m_aAnswers = {true};
    dlg.StopButton()->click();

    // The second instrument joins the selection; the next run's columns follow it.
    record = p.Record(1);
    record.m_bLogPressure = record.m_bLogAny = 1;
    p.app.m_aInstrStatus.SetAt(1, record);
    bool asked = false;
    // The runner takes the place of the real setup dialog. Its arguments are what that dialog
    // would show: the previous run's start and interval, in editable mode.
    dlg.SetSetupRunner([&](bool bViewOnly, const CInstrLoggerDlg::SSetupAnswer& shown) {
        asked = true;
        // The checks sit in an immediately called void lambda because QVERIFY and QCOMPARE expand
        // to a bare return. A bare return cannot compile inside a lambda that returns an
        // SSetupAnswer.
        [&] {
            QVERIFY(!bViewOnly);
            QCOMPARE(shown.start, now);
            QCOMPARE(shown.nIntervalMinutes, 1);
        }();
        // Accepted, starting now, stopping ten minutes later, sampling every five minutes.
        return CInstrLoggerDlg::SSetupAnswer{true, now, now.addSecs(600), 5};
    });
    dlg.StartButton()->click();
    QVERIFY(asked);
    QVERIFY(dlg.IsRunning());
    // Columns follow the order of the instrument list and include every instrument that now has
    // m_bLogAny set.
    QCOMPARE(dlg.Model()->InstrumentColumns(), QStringList({"Duct (003)", "Hall (010)"}));
    // Starting the new run drops the earlier rows and leaves only the new start row.
    QCOMPARE(dlg.Model()->rowCount(), 1);
    QCOMPARE(dlg.Run().IntervalMinutes(), 5);
    dlg.OnSampleTimer();
    // Row 4 is the pressure row of the first block, and column 2 belongs to Hall, the second
    // instrument column.
    QCOMPARE(dlg.Model()->Text(4, 2), "(P) 1013.2 mBar");
    // Only one DATE-TIME remains because the new start emptied the file, which removed the first
    // run's block.
    QCOMPARE(ReadAll(p.app.m_strLogFilePath).count("DATE-TIME"), 1);
}

void tst_LoggerWindows::setupModelRulesAndRestrictedMode()
{
    SProgram p;
    p.Add("003", "Duct", "KT7300.2");
    p.Add("004", "Cold", "KT7300.3", 1);
    p.Add("005", "Duct2", "KT7300.2");
    CScriptedUi ui;
    // A No is queued in case moving between instruments asks about applying the setting to all of
    // them.
    ui.m_aAnswers = {false};
    // The final false opens the dialog for editing; the copy built below with true is view-only.
    CInstrLoggerSetupDlg dlg(p.app.m_aInstrStatus, ui, p.app.m_strLogFilePath,
                             p.app.ProgramFolder(), false);
    QCOMPARE(dlg.windowTitle(), "Logger Setup");
    QCOMPARE(dlg.InstrumentList()->currentRow(), 0);
    // Row 0 is Duct, a KT7300.2, so pressure (Check 3), air speed (Check 4) and the second
    // humidity unit are all available.
    QVERIFY(dlg.Check(3)->isEnabled());
    QVERIFY(dlg.Check(4)->isEnabled());
    QVERIFY(dlg.HumidityRadio(1)->isEnabled());
    // In editing mode the file field starts empty even though a log path is set; the view-only
    // dialog shows that path.
    QVERIFY(dlg.FileField()->text().isEmpty());
    dlg.show();
    SaveShot(dlg, "logger-setup.png");

    dlg.InstrumentList()->setCurrentRow(1);
    QVERIFY(!dlg.Check(3)->isEnabled()); // KT7300.3: no pressure
    QVERIFY(!dlg.Check(4)->isEnabled()); // only KT7300.2 has air speed
    QVERIFY(!dlg.SpeedRadio(0)->isEnabled());
    // Cold is the instrument added in Japan mode, and once it is selected the ft/min radio is
    // hidden.
    QVERIFY(dlg.SpeedRadio(1)->isHidden());
    // ft/min stays hidden for the rest of the dialog's life.
    dlg.InstrumentList()->setCurrentRow(2);
    QVERIFY(dlg.Check(4)->isEnabled());
    QVERIFY(dlg.SpeedRadio(0)->isEnabled());
    QVERIFY(dlg.SpeedRadio(1)->isHidden());

    // View-only: every control but the list and Cancel is disabled.
    CInstrLoggerSetupDlg view(p.app.m_aInstrStatus, ui, p.app.m_strLogFilePath,
                              p.app.ProgramFolder(), true);
    QCOMPARE(view.FileField()->text(), p.app.m_strLogFilePath);
    for (QWidget* w : std::initializer_list<QWidget*>{view.Check(0), view.Check(3), view.Check(4),
                                                      view.HumidityRadio(0), view.BrowseButton(),
                                                      view.StartDate(), view.Interval()})
        QVERIFY(!w->isEnabled());
    QVERIFY(view.InstrumentList()->isEnabled());
}

void tst_LoggerWindows::setupAppliesToAllOnceAndStoresOnClick()
{
    SProgram p;
    p.Add("003", "Duct", "KT7300.2");
    p.Add("004", "Cold", "KT7300.3");
    p.Add("005", "Hall", "KT7300.1");
    CScriptedUi ui;
    // One Yes, for the apply-to-all question asked when the selection first moves.
    ui.m_aAnswers = {true};
    CInstrLoggerSetupDlg dlg(p.app.m_aInstrStatus, ui, p.app.m_strLogFilePath,
                             p.app.ProgramFolder(), false);
    // Radio 2 is stored as humidity mode 3 (g/Kg), that is, the radio index plus one. The click on
    // the check writes the mode and m_bLogAny to the record at once.
    dlg.HumidityRadio(2)->setChecked(true);
    dlg.Check(1)->click(); // humidity g/Kg, stored at once
    QCOMPARE(p.Record(0).m_nLogHumidity, 3);
    QCOMPARE(p.Record(0).m_bLogAny, true);
    // Speed radio 1 is likewise stored as mode 2 (ft/min).
    dlg.SpeedRadio(1)->setChecked(true);
    dlg.Check(4)->click();
    QCOMPARE(p.Record(0).m_nLogSpeed, 2);

    dlg.InstrumentList()->setCurrentRow(1); // Yes: to all, even speed on a KT7300.3
    QCOMPARE(ui.m_aQuestions,
             QStringList{"Do you want to apply loggin setting to all instrument ?"});
    QCOMPARE(ui.m_aQuestionIcons.first(), MsgIcon::None);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(p.Record(i).m_nLogHumidity, 3);
        QCOMPARE(p.Record(i).m_nLogSpeed, 2);
    }
    // With Cold selected, the click unticks only Cold's humidity; the other records keep mode 3.
    dlg.Check(1)->click();                  // unticks humidity of Cold only
    dlg.InstrumentList()->setCurrentRow(2); // asked once per dialog
    QCOMPARE(ui.m_aQuestions.size(), 1);
    QCOMPARE(p.Record(1).m_nLogHumidity, 0);
    QCOMPARE(p.Record(2).m_nLogHumidity, 3);
    // Hall is now shown, and its humidity, still mode 3, appears ticked.
    QVERIFY(dlg.Check(1)->isChecked());
}

void tst_LoggerWindows::setupOkChecksInOrder()
{
    SProgram p;
    p.Add("003", "Duct", "KT7300.1");
    CScriptedUi ui;
    CInstrLoggerSetupDlg dlg(p.app.m_aInstrStatus, ui, p.app.m_strLogFilePath,
                             p.app.ProgramFolder(), false);
    const QDateTime start = At("2026/12/17 10:00:00");
    // Start and stop are the same instant with a one-minute interval. This is refused only after
    // the file and channel checks pass.
    dlg.SetTimes(start, start, 1);
    dlg.show();
    // accept() checks in this order: a log file is chosen, a channel is ticked, overwriting is
    // confirmed, and start comes before stop. The first check that fails shows its message.
    dlg.accept();
    QCOMPARE(ui.m_aMessages.last(), "Please select Log file before start logging.");
    QCOMPARE(ui.m_aIcons.last(), MsgIcon::Information);

    // Two queued picks: a .txt file that is refused, then the .ldn file.
    ui.m_aFiles = {p.dir.filePath("Run.txt"), p.dir.filePath("Run.ldn")};
    dlg.BrowseButton()->click();
    QCOMPARE(ui.m_aMessages.last(), "ERROR: Bad File Extention");
    QVERIFY(dlg.FileField()->text().isEmpty());
    // The file request asks for the ldn extension in the program folder.
    QCOMPARE(ui.m_aChoices.last().strDefaultExt, "ldn");
    QCOMPARE(ui.m_aChoices.last().strFolder, p.app.ProgramFolder());
    dlg.BrowseButton()->click();
    QCOMPARE(dlg.FileField()->text(), p.dir.filePath("Run.ldn"));
    // A chosen file is written straight into the application's log path.
    QCOMPARE(p.app.m_strLogFilePath, p.dir.filePath("Run.ldn"));

    dlg.accept();
    QCOMPARE(ui.m_aMessages.last(), "WARNING: No channel selected for logging.");
    dlg.Check(0)->click();
    // Creating the file makes the overwrite question appear.
    QFile(p.dir.filePath("Run.ldn")).open(QIODevice::WriteOnly);
    // No to the first overwrite question and Yes to the second, after which the time check fails.
    ui.m_aAnswers = {false, true};
    dlg.accept();
    QCOMPARE(ui.m_aQuestions.last(),
             "File " + p.dir.filePath("Run.ldn") + " already exist.\nDo you want overwrite it ?");
    QVERIFY(dlg.isVisible());
    dlg.accept();
    // Equal start and stop times are refused with this message.
    QCOMPARE(ui.m_aMessages.last(), "ERROR: Start date-time > Stop date-time.");
    QVERIFY(dlg.isVisible());

    dlg.StopTime()->setTime(QTime(10, 3));
    // An interval of 2:30 is cut to whole minutes and shown as 0:02.
    dlg.Interval()->setTime(QTime(0, 2, 30));
    QCOMPARE(dlg.Interval()->time(), QTime(0, 2));
    ui.m_aAnswers = {true};
    dlg.accept();
    // With every check passed the dialog is accepted, and the getters return stop 10:03 and an
    // interval of 2 minutes.
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.GetStart(), start);
    QCOMPARE(dlg.GetStop(), At("2026/12/17 10:03:00"));
    QCOMPARE(dlg.GetIntervalMinutes(), 2);
}

QTEST_MAIN(tst_LoggerWindows)
#include "tst_loggerwindows.moc"
