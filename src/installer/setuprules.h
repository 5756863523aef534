#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What StratovueSetup installs and where, without any widget: the texts of both languages,
// the copy plan, the places of the menu entries and of the desktop shortcut, the desktop
// entries themselves and the uninstall list that UnInstall_Stratovue reads back.

enum class SetupLanguage
{
    Italian = 0,
    English = 1
};

struct SSetupTexts
{
    QString strCaption;
    QString strBack, strNext, strCancel, strFinish;
    QString strAccept, strDecline;
    QString strFolderPrompt;
    QString strBrowse;
    QString strCopying;
    QString strFolderExists;
    QString strShortcutQuestion;
    QString strShortcutCheck;
    QString strYes, strNo;
};
const SSetupTexts& SetupTexts(SetupLanguage language);
// "ITA" or "ENG": the language folder inside the distribution's data folder.
QString LanguageFolder(SetupLanguage language);

// The numbered messages of the copy (1 to 6).
QString SetupMessage(int number);

inline constexpr char kSetupCaption[] = "Stratovue Setup";
inline constexpr char kProgramName[] = "Stratovue";
inline constexpr char kUninstallerName[] = "UnInstall_Stratovue";
inline constexpr char kUninstallList[] = "UnInstall_Stratovue.txt";
inline constexpr char kLicenseFile[] = "License.txt";
inline constexpr char kWelcomeFile[] = "Welcome.txt";
inline constexpr char kIconFile[] = "Stratovue.png";
inline constexpr char kHelpFolder[] = "HelpVue5";
inline constexpr char kHelpImagesFolder[] = "HelpVue5/Images";
inline constexpr char kMenuFolderName[] = "Ventrix";
inline constexpr char kProgramEntry[] = "Stratovue.desktop";
inline constexpr char kUninstallerEntry[] = "UnInstall_Stratovue.desktop";
inline constexpr int kHelpImageCount = 56;

// Where things go for the user running the setup. Every folder comes from the environment
// (HOME and the XDG folders), so a test points them all into a temporary folder.
struct SSetupPlaces
{
    QString strInstallFolder; // no trailing "/"
    QString strMenuFolder;    // .../applications/Ventrix
    QString strDirectoryFile; // .../desktop-directories/Ventrix.directory
    QString strMenuFile;      // .../menus/applications-merged/Ventrix.menu
    QString strDesktopFolder; // the user's desktop folder
    QString DesktopShortcut() const;
};
// "Stratovue" in the user's home folder.
QString DefaultInstallFolder();
// The menu folder, the two menu definition files and the desktop folder of this user.
SSetupPlaces UserPlaces(const QString& installFolder);

// One file of the copy plan.
enum class CopyFailure
{
    Ignored,  // a missing optional file: go on without a word
    GoOn,     // show the message and go on
    EndSetup, // show the message and end the setup
};
struct SCopyItem
{
    QString strName;    // relative to the data folder and to the installation folder
    bool bLanguage;     // taken from data/ENG or data/ITA on the source side
    QString strStatus;  // status line item (" Stratovue"); empty keeps the line as it is
    QString strFailure; // message shown when the copy fails
    bool bStopIcon;     // stop icon rather than exclamation
    CopyFailure failure;
    int nPauseBeforeMs; // pause before the copy, so the user can follow the status line
    int nProgressAfter; // progress bar steps after the copy
};
// The program files in their order of copying: the uninstaller, the licence text, the
// program with its icon, the settings files and the plant picture.
QList<SCopyItem> ProgramCopyPlan();
// The six handbook pages, then the 56 pictures (HelpVue5/Images/Image001.jpg ...).
QStringList HelpPages();
QStringList HelpImages();
// Progress bar steps of a whole installation.
int SetupProgressSteps();

// Source side of a copy: dataFolder/name or dataFolder/ENG|ITA/name.
QString SourcePath(const QString& dataFolder, SetupLanguage language, const QString& name,
                   bool bLanguage);

enum class FolderCreation
{
    Created,
    Exists,
    Failed
};
FolderCreation CreateFolder(const QString& path);

// Copies one file, replacing the destination; false when the copy fails.
bool ReplaceFile(const QString& source, const QString& destination);

// Desktop entries. Exec and Path name the installed files, quoted and escaped as the
// freedesktop desktop entry format wants, so a folder with blanks, quotes or "%" still works.
QString DesktopEntryText(const QString& name, const QString& comment, const QString& program,
                         const QString& workFolder, const QString& icon);
QString ProgramEntryText(const QString& installFolder);
QString UninstallerEntryText(const QString& installFolder);
QString DirectoryEntryText();
QString MenuFileText();
// Writes a text file (UTF-8), replacing it; `executable` marks it runnable, as desktops want of
// a launcher on the desktop.
bool WriteTextFile(const QString& path, const QString& text, bool executable = false);

// Uninstall list: one full path per line, each line given as path + CR LF to a text-mode
// stream, so it ends in CR CR LF on disk.
bool CreateUninstallList(const QString& listPath);
bool AppendUninstallPath(const QString& listPath, const QString& path);
// Whole lines, trailing white space removed, empty lines left out. *pOk false when missing.
QStringList ReadUninstallList(const QString& listPath, bool* pOk = nullptr);

// Finish: gives the user write access to every listed file that is a regular file (files
// copied from read-only media arrive read-only). Returns how many files it changed.
int MakeListedFilesWritable(const QString& listPath);
