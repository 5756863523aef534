/*
 * Exercises CUninstallDlg against an installation made by the real CSetupCopier in a temporary
 * home. A CScriptedPrompt records the messages and pause time in place of showing anything.
 * Install runs the copier, appends the desktop shortcut to the uninstall list and then writes the
 * shortcut file. Three cases follow. OK removes the listed files and reports completion, Annulla
 * leaves everything in place, and with no list OK just closes.
 */
#include "installer/setupcopier.h"
#include "setupfixture.h"
#include "uninstaller/uninstalldlg.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

// A complete installation with the desktop shortcut, as the setup leaves it.
static SSetupPlaces Install(const CTestHome& home)
{
    CScriptedPrompt prompt;
    CSetupCopier copier(prompt);
    QDir().mkpath(home.InstallFolder());
    const SSetupPlaces places = home.Places();
    copier.Start(home.DataFolder(), SetupLanguage::English, places);
    QDir().mkpath(places.strDesktopFolder);
    // The shortcut is added to the uninstall list so the dialog will remove it. The file itself is
    // written on the next line so it exists on disk.
    AppendUninstallPath(places.strInstallFolder + QStringLiteral("/UnInstall_Stratovue.txt"),
                        places.DesktopShortcut());
    WriteTextFile(places.DesktopShortcut(), ProgramEntryText(places.strInstallFolder), true);
    return places;
}

class TestUninstallDlg : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void okRemovesTheInstallationAndSaysSo();
    void annullaChangesNothing();
    void withoutListOkClosesSilently();
};

void TestUninstallDlg::okRemovesTheInstallationAndSaysSo()
{
    CTestHome home;
    home.MakeDistribution();
    const SSetupPlaces places = Install(home);
    const QString uninstaller = places.strInstallFolder + QStringLiteral("/UnInstall_Stratovue");
    CScriptedPrompt prompt;
    CUninstallDlg dialog(UserScope(places.strInstallFolder, uninstaller), prompt);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Uninstall Stratovue"));
    // The progress range is 0 to 6 and ends at 6 after OK.
    QCOMPARE(dialog.Progress()->maximum(), 6);
    QCOMPARE(dialog.CancelButton()->text(), QStringLiteral("Annulla"));
    bool asked = false;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        asked |= label->text() == QLatin1String("Are you sure you want to Uninstall Stratovue ?");
    QVERIFY(asked);
    dialog.show();
    dialog.OkButton()->click();

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Progress()->value(), 6);
    // Seven pauses of 300 ms each are recorded, 2100 ms in all, which is one more pause than there
    // are progress steps.
    QCOMPARE(prompt.m_nPausedMs, 7 * 300);
    QCOMPARE(prompt.m_aShown.size(), 1);
    QCOMPARE(prompt.m_aShown.first().strText,
             QStringLiteral("Uninstall Complete.\r\nPlease remove Stratovue Folder manually."));
    QCOMPARE(prompt.m_aShown.first().icon, MsgIcon::Information);
    // Every path setup lists is gone except the uninstaller itself, which is the one listed path
    // left in place.
    for (const QString& path : ExpectedUninstallList(places, true))
        QCOMPARE(QFileInfo::exists(path), path == uninstaller);
    QVERIFY(!QFileInfo::exists(places.strInstallFolder + "/UnInstall_Stratovue.txt"));
    QVERIFY(!QFileInfo::exists(places.strMenuFolder));
    // Folders stay, so HelpVue5/Images survives, which matches the message asking for manual
    // removal.
    QVERIFY(QFileInfo(places.strInstallFolder + "/HelpVue5/Images").isDir());
}

void TestUninstallDlg::annullaChangesNothing()
{
    CTestHome home;
    home.MakeDistribution();
    const SSetupPlaces places = Install(home);
    CScriptedPrompt prompt;
    // An empty uninstaller path, since Cancel must not touch anything anyway.
    CUninstallDlg dialog(UserScope(places.strInstallFolder, QString()), prompt);
    dialog.show();
    dialog.CancelButton()->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(prompt.m_aShown.isEmpty());
    for (const QString& path : ExpectedUninstallList(places, true))
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
}

void TestUninstallDlg::withoutListOkClosesSilently()
{
    CTestHome home;
    // The install folder exists but holds no uninstall list.
    QDir().mkpath(home.InstallFolder());
    CScriptedPrompt prompt;
    CUninstallDlg dialog(UserScope(home.InstallFolder(), QString()), prompt);
    dialog.show();
    dialog.OkButton()->click();
    // Without a list, OK hides the dialog with no message and no pauses, and the folder is kept.
    QVERIFY(!dialog.isVisible());
    QVERIFY(prompt.m_aShown.isEmpty());
    QCOMPARE(prompt.m_nPausedMs, 0);
    QVERIFY(QFileInfo(home.InstallFolder()).isDir());
}

QTEST_MAIN(TestUninstallDlg)
#include "tst_uninstalldlg.moc"
