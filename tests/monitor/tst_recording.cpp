/*
 * Drives CDisplayInstr's recording of readings to a working file through a scripted user
 * interface. It checks the exact bytes written, the questions and messages shown and the file
 * dialogs requested. Each test builds an instrument with Prepare, which points it at a temporary
 * folder and at a clock that moves one second per stamp, and then feeds readings through Read.
 * Starting a recording creates or empties a working file named after the address. Stopping asks
 * whether to keep the data and, on Yes, copies it to the path RecordSavePath makes from the chosen
 * one. init resets the scripted answers and the tick count, so no test sees another test's state.
 */
#include "monitor/displayinstr.h"
#include "monitor/recordfile.h"
#include "scriptedui.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

namespace {
// Hands up to eight field strings to the instrument as one reading and lets Update process it. Any
// field past the given list is set to an empty string, so Read(instr, {"1"}) leaves fields 1 to 7
// empty.
void Read(CDisplayInstr& instr, const QStringList& fields)
{
    for (int i = 0; i < 8; ++i)
        instr.m_strField[i] = i < fields.size() ? fields.at(i) : QString();
    instr.Update();
}

} // namespace

class TestRecording : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and init does not clear it, so files written by one test
    // stay in the folder for the tests after it.
    QTemporaryDir m_dir;
    // Collects every question, message, icon and file choice the instrument raises, and answers
    // from the queued m_aAnswers and m_aFiles. init replaces it with a fresh one.
    CScriptedUi m_ui;
    // Seconds added to the fixed base time by the clock lambda: the first stamp is one second
    // after the base, the next two seconds, and so on.
    int m_nTick = 0;

    // Ends in a slash because callers append bare file names, as in Folder() + "Instr007.idn".
    QString Folder() const { return m_dir.path() + QLatin1Char('/'); }

    // A KT7300.2 at address 7 whose clock advances one second per time stamp.
    void Prepare(CDisplayInstr& instr)
    {
        instr.SetUserInterface(&m_ui);
        instr.SetProgramFolder(Folder());
        // The lambda increments m_nTick before it builds the time, so every call returns a later
        // stamp. The byte-for-byte comparison with the reference file depends on these stamps
        // coming out the same on every run.
        instr.SetClock(
            [this] { return QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)).addSecs(++m_nTick); });
        // Address 7 gives the working file name Instr007.idn and the "addr: 007" in messages,
        // padded to three digits.
        instr.m_nAddress = 7;
        instr.m_strUserCode = QStringLiteral("Lab 1");
        instr.m_strSerialNum = QStringLiteral("A12345");
        instr.m_strModel = QStringLiteral("KT7300.2");
        instr.m_nTempUnit = TEMP_UNIT_CELSIUS;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_ui = CScriptedUi();
        // init runs before every test, so queued answers and the counter never carry over.
        m_ui.m_bAnswer = false; // a question the script did not foresee is answered No
        m_nTick = 0;
    }

    // One session spans a normal reading, an offline reading of dashes and two mode changes, and
    // then the save is declined. The working file must equal the reference file exactly.
    void sessionWritesTheFormatByteForByte()
    {
        CDisplayInstr instr;
        Prepare(instr);
        // The spy exists before SetRecording(true), so both the start and the stop are counted,
        // which gives the 2 checked below.
        QSignalSpy recording(&instr, &CDisplayInstr::RecordingChanged);
        instr.SetRecording(true);
        QCOMPARE(instr.GetRecordCaption(), QStringLiteral("Storing..."));
        QCOMPARE(instr.m_strRecFile, QStringLiteral("Instr007.idn"));
        QCOMPARE(instr.GetRecordPath(), Folder() + "Instr007.idn");
        Read(instr, {"23.5", "45.2", "9.8", "6.5", "11.1", "1013.2", "0.45", "88.6"});
        instr.SetOffline(); // writes nothing itself
        Read(instr, {"---", "---", "---", "---", "---", "---", "---", ""});
        instr.CycleHumidityMode();
        instr.CycleSpeedMode();
        Read(instr, {"23.7", "45.0", "9.9", "6.6", "11.2", "1013.4", "0.50", ""});
        // A single queued No for the save question. No file dialog follows, as the empty
        // m_aChoices confirms.
        m_ui.m_aAnswers = {false};
        instr.SetRecording(false);
        QCOMPARE(instr.GetRecordCaption(), QStringLiteral("Store on File"));
        QCOMPARE(recording.count(), 2);
        QCOMPARE(m_ui.m_aQuestions, QStringList{"Do you want to save data on file ?"});
        QVERIFY(m_ui.m_aChoices.isEmpty());
        QVERIFY(m_ui.m_aMessages.isEmpty());

        const QByteArray expected =
            ReadFile(QFINDTESTDATA("../data/recording_offline_and_mode_change.idn"));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(ReadFile(instr.GetRecordPath()), expected);

        // Readings after the stop are not recorded.
        Read(instr, {"1", "2", "3", "4", "5", "6", "7", "8"});
        QCOMPARE(ReadFile(instr.GetRecordPath()), expected);
    }

    void restartEmptiesTheWorkingFile()
    {
        CDisplayInstr instr;
        Prepare(instr);
        instr.m_strUserCode = QStringLiteral("-1");
        instr.m_nAddress = 12;
        QFile old(Folder() + "Instr012.idn");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents that must go\r\r\n");
        old.close();
        // Starting truncates the old file and writes only the header: user code, serial number and
        // the address padded to 012, ending in \r\r\n.
        instr.SetRecording(true);
        QCOMPARE(ReadFile(Folder() + "Instr012.idn"),
                 QByteArray("USERCODE=-1#SERIAL NUM=A12345#ADDRESS=012\r\r\n"));
    }

    void twoWindowsWriteTwoFiles()
    {
        CDisplayInstr first, second;
        Prepare(first);
        Prepare(second);
        second.m_nAddress = 8;
        first.SetRecording(true);
        second.SetRecording(true);
        Read(first, {"1"});
        Read(second, {"2"});
        // Each file holds only its own instrument's reading, written as the value, two spaces and
        // the Celsius unit between '#' separators.
        QVERIFY(ReadFile(Folder() + "Instr007.idn").contains("#1  C#"));
        QVERIFY(ReadFile(Folder() + "Instr008.idn").contains("#2  C#"));
    }

    // Told once per recording and again after writing worked meanwhile; each message names
    // the instrument and the file, and the readings lost meanwhile are counted.
    void unwritableWorkingFileIsToldOncePerFailure()
    {
        CDisplayInstr instr;
        Prepare(instr);
        // The subfolder does not exist, so opening the working file fails as soon as recording
        // starts.
        instr.SetProgramFolder(Folder() + "missing/");
        instr.SetRecording(true);
        const QString path = QDir::toNativeSeparators(Folder() + "missing/Instr007.idn");
        const QString error =
            "ERROR: Unable to open recording file.\n\nInstrument: Lab 1 (addr: 007)\nFile: " +
            path + "\n\nReadings are not stored until the file can be written.";
        QCOMPARE(m_ui.m_aMessages, QStringList{error});
        QCOMPARE(m_ui.m_aIcons.first(), MsgIcon::Error);
        // The toggle stays pressed and every reading tries again, silently.
        QCOMPARE(instr.m_bRecording, true);
        QCOMPARE(instr.GetRecordCaption(), QStringLiteral("Storing..."));
        // These fifty failing readings, 0 to 49, add no message. They are the 50 that the recovery
        // message below reports as lost.
        for (int i = 0; i < 50; ++i)
            Read(instr, {QString::number(i)});
        QCOMPARE(m_ui.m_aMessages.size(), 1);

        // Once the folder exists, the next reading opens the file and brings the Information
        // message. Reading 51 then adds no message and lands in the file.
        QVERIFY(QDir(Folder()).mkdir("missing"));
        Read(instr, {"50"});
        QCOMPARE(m_ui.m_aMessages.size(), 2);
        QCOMPARE(m_ui.m_aMessages.last(),
                 "The recording file can be written again.\n\nInstrument: Lab 1 (addr: 007)\n"
                 "File: " +
                     path + "\n\n50 reading(s) could not be stored.");
        QCOMPARE(m_ui.m_aIcons.last(), MsgIcon::Information);
        Read(instr, {"51"});
        QCOMPARE(m_ui.m_aMessages.size(), 2);
        QVERIFY(ReadFile(Folder() + "missing/Instr007.idn").contains("#51  C#"));

        // With the folder gone, writes fail again. The two readings 52 and 53 bring only one new
        // error message.
        QVERIFY(QDir(Folder() + "missing").removeRecursively());
        Read(instr, {"52"});
        Read(instr, {"53"});
        QCOMPARE(m_ui.m_aMessages.size(), 3);
        QCOMPARE(m_ui.m_aMessages.last(), error);
        // A new recording tells it again.
        instr.SetRecording(false);
        instr.SetRecording(true);
        QCOMPARE(m_ui.m_aMessages.size(), 4);
        QCOMPARE(m_ui.m_aMessages.last(), error);
    }

    void instrumentRemovedWhileTheErrorBoxIsOpen()
    {
        // The error box does not hold the reading: it is handled whole before the box is even
        // answered, and the instrument may go while the box is still open. The question about
        // the recording's data, raised as the instrument goes, is then answered for nobody.
        CScriptedUi ui;
        // m_bHold leaves questions open instead of answering at once, so the stop question is
        // still pending when the instrument is deleted.
        ui.m_bHold = true;
        QPointer<CDisplayInstr> instr = new CDisplayInstr;
        Prepare(*instr);
        instr->SetUserInterface(&ui);
        instr->SetRecording(true);
        QVERIFY(ui.m_aMessages.isEmpty());
        // The folder is changed only after a successful start, so the first failure comes with the
        // reading and not at start.
        instr->SetProgramFolder(Folder() + "missing/");
        QSignalSpy changed(instr.data(), &CDisplayInstr::Changed);
        Read(*instr, {"1"});
        QCOMPARE(ui.m_aMessages.size(), 1);
        // The reading is handled, and Changed emitted once, while the error box is still open.
        QCOMPARE(changed.count(), 1);
        instr->SetRecording(false);
        QCOMPARE(ui.OpenQuestions(), 1);
        delete instr.data();
        // The held answer arrives after the delete and must reach no instrument, so no file dialog
        // is requested.
        ui.AnswerHeld();
        QVERIFY(ui.m_aChoices.isEmpty());
    }

    void saveAsCopiesUnderTheCleanedName()
    {
        CDisplayInstr instr;
        Prepare(instr);
        instr.SetRecording(true);
        Read(instr, {"20.0", "50.0"});
        const QString existing = Folder() + "data.txt.idn";
        QFile old(existing);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Longer than the new save, so its leftover bytes would show in the comparison below if
        // the target kept its old tail.
        old.write(
            "an older save, longer than the new one ..........................................."
            "..........................................................................");
        old.close();
        m_ui.m_aAnswers = {true};
        // RecordSavePath turns the chosen data.idn.txt into data.txt.idn, the file created above.
        m_ui.m_aFiles = {Folder() + "data.idn.txt"};
        instr.SetRecording(false);

        QCOMPARE(m_ui.m_aChoices.size(), 1);
        const SFileChoice& choice = m_ui.m_aChoices.first();
        QVERIFY(choice.bSave);
        QCOMPARE(choice.strDefaultName, QStringLiteral("Zephyrix_Instr007"));
        QCOMPARE(choice.strDefaultExt, QStringLiteral("idn"));
        QCOMPARE(choice.strFilter, QStringLiteral("Instrument Stratovue files (*.idn)"));
        QVERIFY(m_ui.m_aMessages.isEmpty());
        QCOMPARE(ReadFile(existing), ReadFile(instr.GetRecordPath()));
        QVERIFY(QFile::exists(instr.GetRecordPath())); // the working file stays
    }

    // Choosing the working file itself as the target leaves its bytes as they were and raises no
    // message.
    void saveAsOntoTheWorkingFileKeepsIt()
    {
        CDisplayInstr instr;
        Prepare(instr);
        instr.SetRecording(true);
        Read(instr, {"20.0"});
        const QByteArray before = ReadFile(instr.GetRecordPath());
        m_ui.m_aAnswers = {true};
        m_ui.m_aFiles = {instr.GetRecordPath()};
        instr.SetRecording(false);
        QVERIFY(m_ui.m_aMessages.isEmpty());
        QCOMPARE(ReadFile(instr.GetRecordPath()), before);
    }

    void saveAsCancelledOrFailing()
    {
        CDisplayInstr instr;
        Prepare(instr);
        instr.SetRecording(true);
        m_ui.m_aAnswers = {true};
        // With an empty chosen path, no message is shown.
        m_ui.m_aFiles = {QString()};
        instr.SetRecording(false);
        QVERIFY(m_ui.m_aMessages.isEmpty());

        instr.SetRecording(true);
        m_ui.m_aAnswers = {true};
        // A path into folders that do not exist makes the copy fail. The message then names the
        // working file, whose header and data remain, as the size check shows.
        m_ui.m_aFiles = {Folder() + "no/such/folder/data"};
        instr.SetRecording(false);
        // The user learns where the data still is.
        QCOMPARE(m_ui.m_aMessages,
                 QStringList{"ERROR: Unable to save on selected file.\nThe recorded data is still "
                             "in " +
                             instr.GetRecordPath() +
                             " until this instrument records "
                             "again."});
        QCOMPARE(m_ui.m_aIcons.first(), MsgIcon::Exclamation);
        QVERIFY(QFileInfo(instr.GetRecordPath()).size() > 0);
    }

    // The rows trace the rule. A lower-case .idn in the name moves to the end (data.idn.txt
    // becomes data.txt.idn), a missing one is appended and a repeat collapses to one. .IDN counts
    // as a different extension, and dots in folder names are left alone.
    void savePathRule_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        QTest::newRow("extension in the middle") << "/d/data.idn.txt"
                                                 << "/d/data.txt.idn";
        QTest::newRow("no extension") << "/d/data"
                                      << "/d/data.idn";
        QTest::newRow("already .idn") << "/d/data.idn"
                                      << "/d/data.idn";
        QTest::newRow("twice") << "/d/a.idn.idn"
                               << "/d/a.idn";
        QTest::newRow("upper case is another extension") << "/d/data.IDN"
                                                         << "/d/data.IDN.idn";
        QTest::newRow("folder names are kept") << "/d/x.idn/data"
                                               << "/d/x.idn/data.idn";
        QTest::newRow("relative name") << "data.idn.txt"
                                       << "data.txt.idn";
    }

    void savePathRule()
    {
        QFETCH(QString, chosen);
        QTEST(RecordSavePath(chosen), "saved");
    }
};

QTEST_GUILESS_MAIN(TestRecording)
#include "tst_recording.moc"
