/*
 * Checks the installer's rule functions: the text of the program, uninstaller, directory and menu
 * entries, the uninstall list format, and where the user places resolve under the XDG folders.
 * Entry texts are parsed with EntryValue and also written to files that desktop-file-validate must
 * accept. A quoting or format slip therefore fails here before any install runs. The places case
 * relies on CTestHome pointing the XDG variables into its temporary folder.
 */
#include "installer/setuprules.h"
#include "setupfixture.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// Runs desktop-file-validate on a desktop entry; the message is its complaint.
static bool ValidDesktopEntry(const QString& path, QString* pMessage)
{
    // If the program cannot start, waitForFinished returns false at once and the message points to
    // the dependency script; otherwise the wait is capped at 20 seconds.
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {path});
    if (!validate.waitForFinished(20000)) {
        *pMessage = QStringLiteral("desktop-file-validate did not run (scripts/install-deps.sh)");
        return false;
    }
    *pMessage =
        QString::fromLocal8Bit(validate.readAllStandardOutput() + validate.readAllStandardError());
    // Standard output and standard error are joined. A lowercase "error" anywhere in them fails
    // the check even when the exit code is 0.
    return validate.exitCode() == 0 && !pMessage->contains(QLatin1String("error"));
}

// Returns the text after the first line that begins with "key=". An absent key and an empty value
// both give an empty string, and lines are split on LF only.
static QString EntryValue(const QString& text, const QString& key)
{
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    return {};
}

class TestSetupRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void programEntryQuotesExecAndPath_data();
    void programEntryQuotesExecAndPath();
    void menuFilesAreValid();
    void uninstallListEndsLinesInCrCrLfAndReadsWholeLines();
    void placesFollowTheXdgFolders();
};

void TestSetupRules::programEntryQuotesExecAndPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "/home/ann/Stratovue"
                           << "\"/home/ann/Stratovue/Stratovue\""
                           << "/home/ann/Stratovue";
    QTest::newRow("blank") << "/home/ann/My Apps/Stratovue"
                           << "\"/home/ann/My Apps/Stratovue/Stratovue\""
                           << "/home/ann/My Apps/Stratovue";
    // Inside quotes " ` $ \ take a backslash; the entry format then doubles every backslash,
    // and "%" is doubled because Exec reads it as a field code.
    QTest::newRow("quote dollar percent") << "/opt/a\"b$c%d"
                                          << "\"/opt/a\\\\\"b\\\\$c%%d/Stratovue\""
                                          << "/opt/a\"b$c%d";
    // In this row the folder holds one backslash. Quoting doubles it to two and the entry format
    // doubles it again, giving four in Exec. Path, which is not quoted, gets only the format's
    // doubling and so has two.
    QTest::newRow("backslash") << "/opt/x\\y"
                               << "\"/opt/x\\\\\\\\y/Stratovue\""
                               << "/opt/x\\\\y";
}

void TestSetupRules::programEntryQuotesExecAndPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, exec);
    QFETCH(QString, path);
    const QString text = ProgramEntryText(folder);
    QCOMPARE(EntryValue(text, QStringLiteral("Exec")), exec);
    QCOMPARE(EntryValue(text, QStringLiteral("Path")), path);
    // Icon is built from the escaped Path value, not from the raw folder.
    QCOMPARE(EntryValue(text, QStringLiteral("Icon")),
             QString(path + QStringLiteral("/Stratovue.png")));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Stratovue.desktop"));
    QVERIFY(WriteTextFile(file, text));
    QString complaint;
    QVERIFY2(ValidDesktopEntry(file, &complaint), qPrintable(complaint));
}

void TestSetupRules::menuFilesAreValid()
{
    QTemporaryDir dir;
    const QString directory = dir.filePath(QStringLiteral("Ventrix.directory"));
    const QString uninstaller = dir.filePath(QStringLiteral("UnInstall_Stratovue.desktop"));
    QVERIFY(WriteTextFile(directory, DirectoryEntryText()));
    QVERIFY(WriteTextFile(uninstaller, UninstallerEntryText(QStringLiteral("/home/a/Stratovue"))));
    QString complaint;
    QVERIFY2(ValidDesktopEntry(directory, &complaint), qPrintable(complaint));
    QVERIFY2(ValidDesktopEntry(uninstaller, &complaint), qPrintable(complaint));
    // The uninstaller entry's Exec is the quoted path of UnInstall_Stratovue inside the given
    // folder.
    QCOMPARE(EntryValue(UninstallerEntryText(QStringLiteral("/home/a/Stratovue")),
                        QStringLiteral("Exec")),
             QStringLiteral("\"/home/a/Stratovue/UnInstall_Stratovue\""));
    // The menu file names the entries by their desktop file ids.
    QVERIFY(MenuFileText().contains(QLatin1String("<Filename>Ventrix-Stratovue.desktop<")));
    QVERIFY(MenuFileText().contains(QLatin1String("<Directory>Ventrix.directory<")));
}

void TestSetupRules::uninstallListEndsLinesInCrCrLfAndReadsWholeLines()
{
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("UnInstall_Stratovue.txt"));
    // The 20-character prefix plus 180 x's makes a 200-character path, which checks that a long
    // line is read back whole.
    const QString longPath =
        QStringLiteral("/home/ann/Stratovue/") + QString(180, QLatin1Char('x'));
    QVERIFY(CreateUninstallList(list));
    QVERIFY(AppendUninstallPath(list, QStringLiteral("/home/ann/Stratovue/Stratovue")));
    QVERIFY(AppendUninstallPath(list, longPath));
    // A non-ASCII name checks that paths are written as UTF-8 and decoded back unchanged.
    QVERIFY(AppendUninstallPath(list, QStringLiteral("/home/ann/Scrivania/caffè.desktop")));
    QFile file(list);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Each line, the last included, ends in CR CR LF.
    QCOMPARE(file.readAll(),
             QByteArray("/home/ann/Stratovue/Stratovue\r\r\n") + longPath.toUtf8() + "\r\r\n" +
                 QStringLiteral("/home/ann/Scrivania/caffè.desktop").toUtf8() + "\r\r\n");
    QCOMPARE(ReadUninstallList(list),
             QStringList({QStringLiteral("/home/ann/Stratovue/Stratovue"), longPath,
                          QStringLiteral("/home/ann/Scrivania/caffè.desktop")}));
    // Creating it again starts it afresh.
    QVERIFY(CreateUninstallList(list));
    QVERIFY(ReadUninstallList(list).isEmpty());
}

void TestSetupRules::placesFollowTheXdgFolders()
{
    CTestHome home;
    // The trailing slash passed in must be dropped: strInstallFolder equals the folder without it.
    const SSetupPlaces places = UserPlaces(home.InstallFolder() + QLatin1Char('/'));
    QCOMPARE(DefaultInstallFolder(), home.Home() + QStringLiteral("/Stratovue"));
    QCOMPARE(places.strInstallFolder, home.InstallFolder());
    // The menu, directory and menu-merge files land under <home>/.local/share and <home>/.config,
    // the data and config homes as CTestHome sets them up.
    QCOMPARE(places.strMenuFolder,
             home.Home() + QStringLiteral("/.local/share/applications/Ventrix"));
    QCOMPARE(places.strDirectoryFile,
             home.Home() + QStringLiteral("/.local/share/desktop-directories/Ventrix.directory"));
    QCOMPARE(places.strMenuFile,
             home.Home() + QStringLiteral("/.config/menus/applications-merged/Ventrix.menu"));
    QCOMPARE(places.DesktopShortcut(), home.Home() + QStringLiteral("/Desktop/Stratovue.desktop"));
}

QTEST_GUILESS_MAIN(TestSetupRules)
#include "tst_setuprules.moc"
