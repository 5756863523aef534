/*
 * Checks the uninstall rules directly through Uninstall and its SUninstallResult. The result gives
 * whether the list was found, which listed paths were removed and which were refused. Put creates
 * a file together with its parent folders. WriteList starts a new list in the install folder and
 * appends paths to it. The cases cover a full installation, paths a list must not reach, a line
 * longer than 127 characters, a missing list, and a menu folder shared with other entries.
 */
#include "installer/setupcopier.h"
#include "setupfixture.h"
#include "uninstaller/uninstallrules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

static void Put(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failing QVERIFY here records the failure and returns from Put only, not from the calling
    // test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

static void WriteList(const QString& folder, const QStringList& paths)
{
    const QString list = folder + QStringLiteral("/UnInstall_Stratovue.txt");
    // CreateUninstallList starts the list before any path is appended to it.
    QVERIFY(CreateUninstallList(list));
    for (const QString& path : paths)
        QVERIFY(AppendUninstallPath(list, path));
}

class TestUninstallRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void removesExactlyTheListedFilesAndTheMenuFolder();
    void refusesPathsOutsideTheRule_data();
    void refusesPathsOutsideTheRule();
    void longPathIsReadWhole();
    void withoutListNothingChanges();
    void menuFolderHoldingOtherEntriesStays();
};

void TestUninstallRules::removesExactlyTheListedFilesAndTheMenuFolder()
{
    CTestHome home;
    home.MakeDistribution();
    CScriptedPrompt prompt;
    CSetupCopier copier(prompt);
    QDir().mkpath(home.InstallFolder());
    copier.Start(home.DataFolder(), SetupLanguage::English, home.Places());
    const SSetupPlaces places = home.Places();
    const QString list = places.strInstallFolder + QStringLiteral("/UnInstall_Stratovue.txt");
    // The shortcut is listed and created after setup, as the installer does it.
    QVERIFY(AppendUninstallPath(list, places.DesktopShortcut()));
    Put(places.DesktopShortcut());
    // Files of the user's own beside the installed ones stay.
    Put(places.strInstallFolder + QStringLiteral("/NetConfig.ini"));
    Put(places.strDesktopFolder + QStringLiteral("/notes.txt"));

    const QString uninstaller = places.strInstallFolder + QStringLiteral("/UnInstall_Stratovue");
    const SUninstallResult result = Uninstall(UserScope(places.strInstallFolder, uninstaller));
    QVERIFY(result.bListFound);
    // The expected removal order is setup's list without the uninstaller, followed by the list
    // file itself. QCOMPARE on QStringList checks that order too.
    QStringList expected = ExpectedUninstallList(places, true);
    expected.removeOne(uninstaller);
    expected << list;
    QCOMPARE(result.aRemoved, expected);
    // The uninstaller is the only refused entry and remains a file.
    QCOMPARE(result.aRefused, QStringList{uninstaller});
    for (const QString& path : expected)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    QVERIFY(QFileInfo(uninstaller).isFile());
    // The menu folder goes once emptied, while the user's own files and the HelpVue5/Images folder
    // stay.
    QVERIFY(!QFileInfo::exists(places.strMenuFolder));
    for (const QString& kept : {places.strInstallFolder + QStringLiteral("/NetConfig.ini"),
                                places.strDesktopFolder + QStringLiteral("/notes.txt"),
                                places.strInstallFolder + QStringLiteral("/HelpVue5/Images")})
        QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
}

void TestUninstallRules::refusesPathsOutsideTheRule_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("outside the installation") << "outside";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a symbolic link") << "link";
    QTest::newRow("through a linked folder") << "linked folder";
    QTest::newRow("relative") << "relative";
    QTest::newRow("dot dot") << "dotdot";
    QTest::newRow("another file on the desktop") << "desktop";
}

void TestUninstallRules::refusesPathsOutsideTheRule()
{
    QFETCH(QString, kind);
    CTestHome home;
    const QString folder = home.InstallFolder();
    // Three files that must survive every case: one outside the install folder, one inside a
    // subfolder, and one on the desktop.
    const QString outside = home.Home() + QStringLiteral("/precious.txt");
    Put(outside);
    Put(folder + QStringLiteral("/sub/inner.txt"));
    Put(home.Home() + QStringLiteral("/Desktop/report.ods"));
    QString listed;
    // The outside file is the one to protect unless the case lists a folder or a desktop file,
    // which then becomes the victim.
    QString victim = outside;
    if (kind == QLatin1String("outside")) {
        listed = outside;
    } else if (kind == QLatin1String("folder")) {
        listed = victim = folder + QStringLiteral("/sub");
    } else if (kind == QLatin1String("link")) {
        listed = folder + QStringLiteral("/link.txt");
        // A link inside the install folder that points at the outside file.
        QVERIFY(QFile::link(outside, listed));
    } else if (kind == QLatin1String("linked folder")) {
        // A linked folder makes the path look as if it lies inside the installation while it
        // resolves into the home folder.
        QVERIFY(QFile::link(home.Home(), folder + QStringLiteral("/out")));
        listed = folder + QStringLiteral("/out/precious.txt");
    } else if (kind == QLatin1String("relative")) {
        // With home as the current folder, the relative name would reach the outside file.
        QVERIFY(QDir::setCurrent(home.Home()));
        listed = QStringLiteral("precious.txt");
    } else if (kind == QLatin1String("dotdot")) {
        listed = folder + QStringLiteral("/../precious.txt");
    } else {
        listed = victim = home.Home() + QStringLiteral("/Desktop/report.ods");
    }
    WriteList(folder, {listed});
    const SUninstallResult result = Uninstall(UserScope(folder, QString()));
    // Restores the current folder before any check, because a failing QVERIFY returns and would
    // skip the restore otherwise.
    QVERIFY(QDir::setCurrent(QDir::tempPath()));
    QVERIFY(result.bListFound);
    // Exactly the listed path is refused, the victim and the inner file remain, and the list file
    // is still removed.
    QCOMPARE(result.aRefused, QStringList{listed});
    QVERIFY(QFileInfo::exists(victim));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/sub/inner.txt")));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/UnInstall_Stratovue.txt")));
}

void TestUninstallRules::longPathIsReadWhole()
{
    // Read in 127-character pieces, this line would name a file cut short (here another
    // installed file) and a remainder relative to the current folder.
    CTestHome home;
    const QString folder = home.InstallFolder();
    // The name fills the path to 200 characters. For example, a 40-character folder gives 40 + 1 +
    // 159 = 200.
    const QString longName = QString(200 - folder.size() - 1, QLatin1Char('a'));
    const QString longPath = folder + QLatin1Char('/') + longName;
    QCOMPARE(longPath.size(), 200);
    const QString cut = longPath.left(127);
    Put(longPath);
    Put(cut);
    QVERIFY(QDir::setCurrent(folder));
    // The remainder, 200 - 127 = 73 characters, is created relative to the install folder, which
    // is now the current folder.
    Put(folder + QLatin1Char('/') + longPath.mid(127));
    WriteList(folder, {longPath});
    const SUninstallResult result = Uninstall(UserScope(folder, QString()));
    QVERIFY(QDir::setCurrent(QDir::tempPath()));
    // Only the long path and the list are removed. The cut-off file and the remainder survive,
    // which shows the line was read whole.
    QCOMPARE(result.aRemoved,
             QStringList({longPath, folder + QStringLiteral("/UnInstall_Stratovue.txt")}));
    QVERIFY(!QFileInfo::exists(longPath));
    QVERIFY(QFileInfo::exists(cut));
    QVERIFY(QFileInfo::exists(folder + QLatin1Char('/') + longPath.mid(127)));
}

void TestUninstallRules::withoutListNothingChanges()
{
    CTestHome home;
    const QString folder = home.InstallFolder();
    Put(folder + QStringLiteral("/License.txt"));
    const SSetupPlaces places = home.Places();
    // A menu folder with no list must also stay.
    QVERIFY(QDir().mkpath(places.strMenuFolder));
    const SUninstallResult result = Uninstall(UserScope(folder, QString()));
    // With no list, the result reports the list as not found and nothing as removed.
    QVERIFY(!result.bListFound);
    QVERIFY(result.aRemoved.isEmpty());
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/License.txt")));
    QVERIFY(QFileInfo::exists(places.strMenuFolder));
}

void TestUninstallRules::menuFolderHoldingOtherEntriesStays()
{
    CTestHome home;
    const QString folder = home.InstallFolder();
    const SSetupPlaces places = home.Places();
    const QString ours = places.strMenuFolder + QStringLiteral("/Stratovue.desktop");
    const QString theirs = places.strMenuFolder + QStringLiteral("/Other.desktop");
    Put(ours);
    Put(theirs);
    QVERIFY(QDir().mkpath(folder));
    WriteList(folder, {ours});
    // The result is not checked, only the files. The menu folder keeps Other.desktop, so it cannot
    // be removed.
    Uninstall(UserScope(folder, QString()));
    QVERIFY(!QFileInfo::exists(ours));
    QVERIFY(QFileInfo::exists(theirs));
}

QTEST_GUILESS_MAIN(TestUninstallRules)
#include "tst_uninstallrules.moc"
