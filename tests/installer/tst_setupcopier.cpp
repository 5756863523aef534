/*
 * Drives the installer's file copier against a temporary user home and checks its signals, the
 * messages shown through the scripted prompt, and the files and uninstall list it leaves behind.
 * Run connects counters to StatusChanged, ProgressAdvanced and Finished before Start. The scripted
 * prompt answers at once and skips pauses, so every result can be read as soon as Run returns.
 * Each case first builds the distribution, then removes or blocks one file to force a single
 * failure path. The last case installs from the folder the build lays out, in both languages.
 */
#include "installer/setupcopier.h"
#include "installer/setuprules.h"
#include "setupfixture.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

class TestSetupCopier : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void completeCopyListsEveryFileInOrder_data();
    void completeCopyListsEveryFileInOrder();
    void failedCopyShowsItsMessage_data();
    void failedCopyShowsItsMessage();
    void missingLicenceEndsTheSetup();
    void listThatCannotBeCreatedIsReportedOnce();
    void builtDistributionInstallsWithoutComplaint();
};

// Results of one copy run, filled by the lambdas in Run; nFinished counts Finished emissions so a
// case can require exactly one.
struct SRun
{
    CScriptedPrompt prompt;
    QStringList aStatus;
    int nProgress = 0;
    int nFinished = 0;
    bool bOk = false;
};

// The copier is local to this function, so all of its signals must arrive during Start. The
// install folder is made beforehand so the copier is handed a folder that already exists.
static void Run(SRun& run, const CTestHome& home, SetupLanguage language)
{
    CSetupCopier copier(run.prompt);
    QObject::connect(&copier, &CSetupCopier::StatusChanged,
                     [&run](const QString& text) { run.aStatus << text; });
    QObject::connect(&copier, &CSetupCopier::ProgressAdvanced,
                     [&run](int steps) { run.nProgress += steps; });
    QObject::connect(&copier, &CSetupCopier::Finished, [&run](bool ok) {
        ++run.nFinished;
        run.bOk = ok;
    });
    QDir().mkpath(home.InstallFolder());
    copier.Start(home.DataFolder(), language, home.Places());
}

// Returns an empty array when the file cannot be opened, so a missing file fails the comparison
// instead of stopping the test.
static QByteArray Content(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestSetupCopier::completeCopyListsEveryFileInOrder_data()
{
    QTest::addColumn<SetupLanguage>("language");
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QString>("copying");
    // The prefix is the text that each language folder's files begin with; the copying column is
    // the status text expected before each announced name.
    QTest::newRow("italian") << SetupLanguage::Italian << QByteArray("Italiano ")
                             << "Copia in corso di...";
    QTest::newRow("english") << SetupLanguage::English << QByteArray("English ") << "Copying...";
}

void TestSetupCopier::completeCopyListsEveryFileInOrder()
{
    QFETCH(SetupLanguage, language);
    QFETCH(QByteArray, prefix);
    QFETCH(QString, copying);
    CTestHome home;
    home.MakeDistribution();
    SRun run;
    Run(run, home, language);

    QCOMPARE(run.nFinished, 1);
    QVERIFY(run.bOk);
    QVERIFY(run.prompt.m_aShown.isEmpty());
    // Progress must add up to exactly the plan's step count, so a skipped or doubled step shows
    // here.
    QCOMPARE(run.nProgress, SetupProgressSteps());
    // There is one status per announced file, in copy order. Seven statuses leave six 200 ms gaps,
    // so the pause total below is 500 + 1200 + 2000 = 3700 ms. The announced names, such as
    // License.Txt, are status text and need not match the case of the written file.
    QCOMPARE(run.aStatus, QStringList({copying + " License.Txt", copying + " Stratovue",
                                       copying + " Stratovue.ini", copying + " port.ini",
                                       copying + " Connection.ini", copying + " plant.bmp",
                                       copying + " Help Stratovue.htm"}));
    // 500 ms before the licence, 200 ms between files, two seconds at the end.
    QCOMPARE(run.prompt.m_nPausedMs, 500 + 6 * 200 + 2000);

    const SSetupPlaces places = home.Places();
    const QString list = places.strInstallFolder + QStringLiteral("/UnInstall_Stratovue.txt");
    const QStringList expected = ExpectedUninstallList(places, false);
    QCOMPARE(ReadUninstallList(list), expected);
    // Every line, the last included, ends in CR CR LF. The raw bytes are compared as well as the
    // parsed list, so the line ending itself is pinned down.
    QCOMPARE(Content(list), (expected.join(QStringLiteral("\r\r\n")) + "\r\r\n").toUtf8());
    for (const QString& path : expected)
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));

    // Language files come from the chosen language, the others from the data folder.
    QCOMPARE(Content(places.strInstallFolder + "/License.txt"), prefix + "License.txt");
    // Help pictures come from the three-letter language folder. The prefix "English " gives
    // left(3) "Eng", upper-cased to "ENG", so the expected content is "ENG
    // HelpVue5/Images/Image056.jpg".
    QCOMPARE(Content(places.strInstallFolder + "/HelpVue5/Images/Image056.jpg"),
             prefix.left(3).toUpper() + " HelpVue5/Images/Image056.jpg");
    // port.ini has no language copy, so it holds the data folder's text, which is its own name.
    QCOMPARE(Content(places.strInstallFolder + "/port.ini"), QByteArray("port.ini"));
    // The menu entry's Path line must name the install folder exactly and end at a newline.
    QVERIFY(Content(places.strMenuFolder + "/Stratovue.desktop")
                .contains("Path=" + places.strInstallFolder.toUtf8() + "\n"));

    // Files arrive read-only from the medium; Finish gives the user write access.
    const QString program = places.strInstallFolder + QStringLiteral("/Stratovue");
    // Right after copying the owner has no write access. MakeListedFilesWritable must report 70
    // for the complete list and then grant that access.
    QVERIFY(!(QFileInfo(program).permissions() & QFile::WriteOwner));
    QCOMPARE(MakeListedFilesWritable(list), 70);
    QVERIFY(QFileInfo(program).permissions() & QFile::WriteOwner);
}

void TestSetupCopier::failedCopyShowsItsMessage_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("message");
    QTest::addColumn<MsgIcon>("icon");
    // Each row names one distribution file, relative to the data folder, to remove. File paths use
    // ENG because the run is in English. Some expected messages are literal texts rather than
    // SetupMessage numbers, and two files share SetupMessage(4).
    QTest::newRow("uninstaller") << "UnInstall_Stratovue"
                                 << "Error : unable to copy unistaller" << MsgIcon::Exclamation;
    QTest::newRow("program") << "Stratovue" << SetupMessage(2) << MsgIcon::Exclamation;
    QTest::newRow("settings") << "Stratovue.ini" << SetupMessage(3) << MsgIcon::Exclamation;
    QTest::newRow("port.ini") << "port.ini" << SetupMessage(4) << MsgIcon::Exclamation;
    QTest::newRow("plant picture") << "plant.bmp" << SetupMessage(4) << MsgIcon::Exclamation;
    QTest::newRow("style sheet") << "ENG/HelpVue5/css_style.css" << SetupMessage(6)
                                 << MsgIcon::Error;
    QTest::newRow("handbook page")
        << "ENG/HelpVue5/Main.htm"
        << "ERRPR: unable to copy Stratovue help" << MsgIcon::Exclamation;
    // An empty message means the copier must stay silent when that file is missing.
    QTest::newRow("picture") << "ENG/HelpVue5/Images/Image007.jpg" << QString() << MsgIcon::None;
    QTest::newRow("icon") << "Stratovue.png" << QString() << MsgIcon::None;
}

void TestSetupCopier::failedCopyShowsItsMessage()
{
    QFETCH(QString, missing);
    QFETCH(QString, message);
    QFETCH(MsgIcon, icon);
    CTestHome home;
    home.MakeDistribution();
    // QVERIFY fails if the row's path names no file, so a stale row cannot pass by accident.
    QVERIFY(QFile::remove(home.DataFolder() + QLatin1Char('/') + missing));
    SRun run;
    Run(run, home, SetupLanguage::English);

    // Every failure but the licence's goes on to the end; the list still names every file.
    QCOMPARE(run.nFinished, 1);
    QVERIFY(run.bOk);
    // Missing pictures and icons must produce no message at all; every other row must produce
    // exactly one, with the row's text and icon.
    if (message.isEmpty()) {
        QVERIFY(run.prompt.m_aShown.isEmpty());
    } else {
        QCOMPARE(run.prompt.m_aShown.size(), 1);
        QCOMPARE(run.prompt.m_aShown.first().strText, message);
        QCOMPARE(run.prompt.m_aShown.first().icon, icon);
    }
    const SSetupPlaces places = home.Places();
    QCOMPARE(ReadUninstallList(places.strInstallFolder + "/UnInstall_Stratovue.txt"),
             ExpectedUninstallList(places, false));
}

void TestSetupCopier::missingLicenceEndsTheSetup()
{
    CTestHome home;
    home.MakeDistribution();
    // The Italian run reads its licence from ITA, so removing it there makes the licence step
    // fail.
    QVERIFY(QFile::remove(home.DataFolder() + QStringLiteral("/ITA/License.txt")));
    SRun run;
    Run(run, home, SetupLanguage::Italian);
    QCOMPARE(run.nFinished, 1);
    QVERIFY(!run.bOk);
    QCOMPARE(run.prompt.m_aShown.size(), 1);
    // The literal text keeps the space before the line break.
    QCOMPARE(run.prompt.m_aShown.first().strText,
             QStringLiteral("Error in copia della licenza \nInstallazione fallita"));
    QCOMPARE(run.prompt.m_aShown.first().icon, MsgIcon::Error);
    // The copy stops at the licence. The list holds only the uninstaller and licence entries, in
    // that order, and neither the program nor the menu folder is created.
    const QString folder = home.InstallFolder();
    QCOMPARE(ReadUninstallList(folder + "/UnInstall_Stratovue.txt"),
             QStringList({folder + "/UnInstall_Stratovue", folder + "/License.txt"}));
    QVERIFY(!QFileInfo::exists(folder + "/Stratovue"));
    QVERIFY(!QFileInfo::exists(home.Places().strMenuFolder));
}

void TestSetupCopier::listThatCannotBeCreatedIsReportedOnce()
{
    CTestHome home;
    home.MakeDistribution();
    // A directory in place of UnInstall_Stratovue.txt means the list cannot be opened as a file.
    // The copy must report this once, not once per file, and still finish with the program copied.
    QVERIFY(QDir().mkpath(home.InstallFolder() + QStringLiteral("/UnInstall_Stratovue.txt")));
    SRun run;
    Run(run, home, SetupLanguage::English);
    QVERIFY(run.bOk);
    QCOMPARE(run.prompt.m_aShown.size(), 1);
    QCOMPARE(run.prompt.m_aShown.first().strText,
             QStringLiteral("Error : unable to open UnInstall_Stratovue.txt"));
    QVERIFY(QFileInfo(home.InstallFolder() + QStringLiteral("/Stratovue")).isFile());
}

void TestSetupCopier::builtDistributionInstallsWithoutComplaint()
{
    // The folder the build lays out (test "distribution_layout") holds what the plan names.
    const QString dist = QStringLiteral(SV_TEST_DISTRIBUTION);
    // SV_TEST_DISTRIBUTION comes from the build. Without the laid-out data folder the case is
    // skipped, not failed.
    if (!QFileInfo(dist + QStringLiteral("/data/Stratovue")).isFile())
        QSKIP("run through ctest, which lays out the distribution first");
    CTestHome home;
    // Both languages install into the same home, so the second run overwrites the first.
    // HomeVue5.htm then shows whether the chosen language's help was the one kept.
    for (SetupLanguage language : {SetupLanguage::Italian, SetupLanguage::English}) {
        CScriptedPrompt prompt;
        CSetupCopier copier(prompt);
        bool ok = false;
        connect(&copier, &CSetupCopier::Finished, [&ok](bool result) { ok = result; });
        QDir().mkpath(home.InstallFolder());
        copier.Start(dist + QStringLiteral("/data"), language, home.Places());
        // ok is read straight after Start, which works only because Finished fires inside Start
        // with the scripted prompt.
        QVERIFY(ok);
        QVERIFY(prompt.m_aShown.isEmpty());
        const QString folder = home.InstallFolder();
        // The executable bits on the program and on the uninstaller must survive the copy from the
        // build's folder.
        QVERIFY(QFileInfo(folder + QStringLiteral("/Stratovue")).isExecutable());
        QVERIFY(QFileInfo(folder + QStringLiteral("/UnInstall_Stratovue")).isExecutable());
        QVERIFY(QFileInfo(folder + QStringLiteral("/HelpVue5/Images/Image001.jpg")).isFile());
        QFile welcome(folder + QStringLiteral("/HelpVue5/HomeVue5.htm"));
        QVERIFY(welcome.open(QIODevice::ReadOnly));
        QVERIFY(welcome.readAll().contains(language == SetupLanguage::English
                                               ? QByteArray("Stratovue Handbook")
                                               : QByteArray("Manuale di Stratovue")));
    }
}

QTEST_GUILESS_MAIN(TestSetupCopier)
#include "tst_setupcopier.moc"
