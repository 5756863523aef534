/*
 * Rules and helpers for the setup and the uninstaller. They cover the texts in two languages, the
 * numbered error messages and where files go under the XDG base-directory rules. They also hold
 * the plan of program files, which gives each item a status, a failure kind, a pause and a
 * progress value, and the lists of help pages and pictures. The copier uses the file operations
 * here: folder creation, copying through a .part file, the text of desktop entries and the menu
 * file, and the uninstall list. That list is appended one path per line and read back with
 * trailing blanks trimmed. SetupProgressSteps sums the same plan the copier runs, so the progress
 * total matches the steps that advance it.
 */
#include "installer/setuprules.h"

#include "base/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

QString EnvFolder(const char* name, const QString& fallback)
{
    // The XDG base directory rules: an unset or relative value means the default.
    const QString value = qEnvironmentVariable(name);
    // An unset variable is empty and so not absolute, and it takes the fallback too; "/srv//data/"
    // is cleaned to "/srv/data".
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : fallback;
}

QString DesktopFolder()
{
    // xdg-user-dir knows a desktop folder the user renamed or that the desktop translated
    // ("Scrivania"); without it the desktop folder is ~/Desktop.
    QProcess process;
    // Waits at most 3 seconds. A failed start, a crash, a nonzero exit or relative output all fall
    // back to ~/Desktop.
    process.start(QStringLiteral("xdg-user-dir"), {QStringLiteral("DESKTOP")});
    if (process.waitForFinished(3000) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0) {
        // The trailing newline of the output is trimmed before the absolute-path check.
        const QString folder = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
        if (QDir::isAbsolutePath(folder))
            return QDir::cleanPath(folder);
    }
    return QDir::homePath() + QStringLiteral("/Desktop");
}

// A value of the desktop entry format's string type: backslash and control characters
// escaped.
QString EscapeValue(const QString& text)
{
    QString out;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            // Every other character passes unchanged, so "a\b" becomes "a\\b" and a line break
            // becomes "\n".
            out += c;
        }
    }
    return out;
}

// One argument of an Exec line: always quoted, with the characters that are special inside
// quotes escaped; "%" doubled because Exec gives it meaning (field codes).
QString ExecArgument(const QString& text)
{
    // For example, /opt/a$b becomes "/opt/a\$b" here, then "/opt/a\\$b" after EscapeValue; 50%
    // becomes 50%%.
    QString quoted = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // Quote escaping comes first and string-type escaping second, because a desktop entry reader
    // undoes the string escapes before it splits the Exec line.
    return EscapeValue(quoted).replace(QLatin1Char('%'), QLatin1String("%%"));
}

SCopyItem Item(const char* name, bool bLanguage, const char* status, const QString& failure,
               bool bStopIcon, CopyFailure kind, int pauseMs, int progress)
{
    // The C strings are read as Latin-1, and the fields are filled in the member order of
    // SCopyItem.
    return SCopyItem{QString::fromLatin1(name),
                     bLanguage,
                     QString::fromLatin1(status),
                     failure,
                     bStopIcon,
                     kind,
                     pauseMs,
                     progress};
}

} // namespace

const SSetupTexts& SetupTexts(SetupLanguage language)
{
    // Both tables are built once, on first use, and the returned reference stays valid. The
    // entries are positional, so each table must list its texts in SSetupTexts' member order.
    static const SSetupTexts italian{
        QStringLiteral("Installazione Stratovue"),
        QStringLiteral("Indietro"),
        QStringLiteral("Avanti"),
        QStringLiteral("Annulla"),
        QStringLiteral("Fine"),
        QStringLiteral("Accetto"),
        QStringLiteral("Rifiuto"),
        QStringLiteral("Premere il pulsante AVANTI per installare Stratovue su"),
        QStringLiteral("Cambia..."),
        QStringLiteral("Copia in corso di..."),
        QStringLiteral("La cartella scelta esiste gia'.Vuoi sovrascriverla ?"),
        QStringLiteral("Vuoi aggiungere l'icona del programma sul desktop ?"),
        QStringLiteral("Icona del programma sul desktop"),
        QStringLiteral("Sì"),
        QStringLiteral("No"),
    };
    static const SSetupTexts english{
        QStringLiteral("Stratovue Setup"),
        QStringLiteral("Back"),
        QStringLiteral("Next"),
        QStringLiteral("Cancel"),
        QStringLiteral("Finish"),
        QStringLiteral("Accept"),
        QStringLiteral("Decline"),
        QStringLiteral("Click NEXT button to install Stratovue on"),
        QStringLiteral("Browse..."),
        QStringLiteral("Copying..."),
        QStringLiteral("Folder already exists.Do you want to overwrite it ?"),
        QStringLiteral("Do you want to add shortcuts ?"),
        QStringLiteral("Shortcut on desktop"),
        QStringLiteral("Yes"),
        QStringLiteral("No"),
    };
    // Any language other than English gets the Italian texts.
    return language == SetupLanguage::English ? english : italian;
}

QString LanguageFolder(SetupLanguage language)
{
    // The subfolder of the data folder that holds the language-specific files.
    return language == SetupLanguage::English ? QStringLiteral("ENG") : QStringLiteral("ITA");
}

QString SetupMessage(int number)
{
    static const char* const messages[] = {
        "Error in copia della licenza \nInstallazione fallita",
        "Errore durante la copia dell' eseguibile \nInstallazione fallita",
        "Errore nella creazione della cartella Orvanta2.\nInstallazione fallita",
        "Errore durante la copia dei file di configurazione (port.ini). \nInstallazione fallita",
        "Errore durante la copia dei file di configurazione (instrument.ini). \nInstallazione "
        "fallita",
        "Errore durante la copia del file Msvcp60.dll \nInstallazione fallita.",
    };
    // Messages are numbered from 1; any number outside 1 to 6 gives an empty string.
    if (number < 1 || number > 6)
        return {};
    return QString::fromLatin1(messages[number - 1]);
}

QString SSetupPlaces::DesktopShortcut() const
{
    return strDesktopFolder + QLatin1Char('/') + QLatin1String(kProgramEntry);
}

QString DefaultInstallFolder()
{
    // The home folder plus kProgramName, for example /home/u/<kProgramName>.
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(kProgramName);
}

SSetupPlaces UserPlaces(const QString& installFolder)
{
    const QString home = QDir::homePath();
    // With both variables unset and home /home/u, the menu folder is
    // /home/u/.local/share/applications/<menu>. The menu file is
    // /home/u/.config/menus/applications-merged/<menu>.menu.
    const QString data = EnvFolder("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    const QString config = EnvFolder("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    const QString menu = QLatin1String(kMenuFolderName);
    SSetupPlaces places;
    // Cleaned so that "/opt/x/" and "/opt/x" give the same derived paths.
    places.strInstallFolder = QDir::cleanPath(installFolder);
    places.strMenuFolder = data + QStringLiteral("/applications/") + menu;
    places.strDirectoryFile =
        data + QStringLiteral("/desktop-directories/") + menu + QStringLiteral(".directory");
    places.strMenuFile =
        config + QStringLiteral("/menus/applications-merged/") + menu + QStringLiteral(".menu");
    // DesktopFolder may run an external process and wait up to 3 seconds.
    places.strDesktopFolder = DesktopFolder();
    return places;
}

QList<SCopyItem> ProgramCopyPlan()
{
    // Each item lists the name, whether it comes from the language folder, the status suffix, the
    // failure text, the stop icon, the failure kind, the pause in ms and the progress after. The
    // list order is the copy order. Only the licence ends the setup, and the icon's failure is
    // ignored. Progress after sums to 2 + 2 + 2 + 2 = 8.
    const QString notUninstaller = QStringLiteral("Error : unable to copy unistaller");
    // The Windows runtime libraries of the original layout have no counterpart here: Qt comes
    // from the system's packages. The program's icon follows the program, for the shortcuts.
    return {
        Item(kUninstallerName, false, "", notUninstaller, false, CopyFailure::GoOn, 0, 0),
        Item(kLicenseFile, true, " License.Txt", SetupMessage(1), true, CopyFailure::EndSetup, 500,
             0),
        Item(kProgramName, false, " Stratovue", SetupMessage(2), false, CopyFailure::GoOn, 200, 2),
        Item(kIconFile, false, "", QString(), false, CopyFailure::Ignored, 0, 0),
        Item("Stratovue.ini", false, " Stratovue.ini", SetupMessage(3), false, CopyFailure::GoOn,
             200, 0),
        Item("port.ini", false, " port.ini", SetupMessage(4), false, CopyFailure::GoOn, 200, 2),
        Item("Connection.ini", false, " Connection.ini", SetupMessage(4), false, CopyFailure::GoOn,
             200, 2),
        Item("plant.bmp", false, " plant.bmp", SetupMessage(4), false, CopyFailure::GoOn, 200, 2),
    };
}

QStringList HelpPages()
{
    // The style sheet must stay first, because the copier treats pages.first() as the style sheet.
    const QString folder = QLatin1String(kHelpFolder) + QLatin1Char('/');
    QStringList pages;
    for (const char* page : {"css_style.css", "HomeVue5.htm", "Main.htm", "Sommario.htm",
                             "Titolo_SommarioVue5.htm", "Top.htm"})
        pages << folder + QLatin1String(page);
    return pages;
}

QStringList HelpImages()
{
    QStringList images;
    // Numbered from 1 with three digits, for example n = 7 gives <folder>/Image007.jpg.
    for (int n = 1; n <= kHelpImageCount; ++n)
        images << QStringLiteral("%1/Image%2.jpg")
                      .arg(QLatin1String(kHelpImagesFolder))
                      .arg(n, 3, 10, QLatin1Char('0'));
    return images;
}

int SetupProgressSteps()
{
    // With the plan's 8 progress steps this returns 10.
    int steps = 2; // one at the start, one at the end
    for (const SCopyItem& item : ProgramCopyPlan())
        steps += item.nProgressAfter;
    return steps;
}

QString SourcePath(const QString& dataFolder, SetupLanguage language, const QString& name,
                   bool bLanguage)
{
    // For data folder /d in English, a language item gives /d/ENG/name and any other item gives
    // /d/name.
    QString path = dataFolder;
    if (bLanguage)
        path += QLatin1Char('/') + LanguageFolder(language);
    return path + QLatin1Char('/') + name;
}

FolderCreation CreateFolder(const QString& path)
{
    const QFileInfo info(path);
    // An existing path, or a symlink even if broken, counts as Exists only if it resolves to a
    // directory; a file or a broken link in the way gives Failed.
    if (info.exists() || info.isSymLink())
        return info.isDir() ? FolderCreation::Exists : FolderCreation::Failed;
    // mkpath also creates any missing parent folders.
    return QDir().mkpath(path) ? FolderCreation::Created : FolderCreation::Failed;
}

bool ReplaceFile(const QString& source, const QString& destination)
{
    QFile in(source);
    // The source must be a regular file or a link to one.
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly))
        return false;
    // Written beside the destination first, so a failed copy leaves the old file whole. The
    // copy keeps the source's permissions (the program stays executable).
    const QString partial = destination + QStringLiteral(".part");
    // Any existing .part file is removed before writing.
    QFile::remove(partial);
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    bool ok = true;
    while (ok && !in.atEnd()) {
        // Reads in 64 KiB blocks; an empty read before atEnd counts as a failure.
        const QByteArray block = in.read(1 << 16);
        ok = !block.isEmpty() && out.write(block) == block.size();
    }
    out.close();
    // The "User" flags say what this process may do, not the file's mode: left out.
    const QFile::Permissions mode =
        in.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    ok = ok && out.error() == QFile::NoError && out.setPermissions(mode);
    if (ok) {
        // The destination is removed first because QFile::rename does not replace an existing
        // file.
        QFile::remove(destination);
        ok = QFile::rename(partial, destination);
    }
    // On any failure the .part file is removed.
    if (!ok)
        QFile::remove(partial);
    return ok;
}

QString DesktopEntryText(const QString& name, const QString& comment, const QString& program,
                         const QString& workFolder, const QString& icon)
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.4\n");
    text += QStringLiteral("Name=") + name + QLatin1Char('\n');
    text += QStringLiteral("Comment=") + comment + QLatin1Char('\n');
    // Exec gets the quoted argument form; Path and Icon get only the string-type escapes.
    text += QStringLiteral("Exec=") + ExecArgument(program) + QLatin1Char('\n');
    text += QStringLiteral("Path=") + EscapeValue(workFolder) + QLatin1Char('\n');
    text += QStringLiteral("Icon=") + EscapeValue(icon) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\nCategories=Science;Engineering;\n");
    return text;
}

QString ProgramEntryText(const QString& installFolder)
{
    // Both entries run from, and take their icon from, the cleaned install folder.
    const QString folder = QDir::cleanPath(installFolder);
    return DesktopEntryText(QLatin1String(kProgramName),
                            QStringLiteral("Watch the environmental transmitters on a serial bus"),
                            folder + QLatin1Char('/') + QLatin1String(kProgramName), folder,
                            folder + QLatin1Char('/') + QLatin1String(kIconFile));
}

QString UninstallerEntryText(const QString& installFolder)
{
    const QString folder = QDir::cleanPath(installFolder);
    return DesktopEntryText(QStringLiteral("UnInstall Stratovue"),
                            QStringLiteral("Remove Stratovue from this computer"),
                            folder + QLatin1Char('/') + QLatin1String(kUninstallerName), folder,
                            folder + QLatin1Char('/') + QLatin1String(kIconFile));
}

QString DirectoryEntryText()
{
    // The submenu's directory entry, which the menu file names as its Directory.
    return QStringLiteral("[Desktop Entry]\nType=Directory\nVersion=1.4\nName=Ventrix\n"
                          "Icon=applications-science\n");
}

QString MenuFileText()
{
    // Merged into the user's applications menu: a "Ventrix" submenu holding the entries of
    // applications/Ventrix (their desktop file ids carry the folder as prefix).
    return QStringLiteral("<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
                          "<Menu>\n"
                          "  <Name>Applications</Name>\n"
                          "  <Menu>\n"
                          "    <Name>Ventrix</Name>\n"
                          "    <Directory>Ventrix.directory</Directory>\n"
                          "    <Include>\n"
                          "      <Filename>Ventrix-Stratovue.desktop</Filename>\n"
                          "      <Filename>Ventrix-UnInstall_Stratovue.desktop</Filename>\n"
                          "    </Include>\n"
                          "  </Menu>\n"
                          "</Menu>\n");
}

bool WriteTextFile(const QString& path, const QString& text, bool executable)
{
    QFile file(path);
    // Truncate drops any older content.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = text.toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    // The error is checked after close, so a failure while flushing also returns false.
    if (!written || file.error() != QFile::NoError)
        return false;
    // Execute bits are added for every class; a failed setPermissions still returns true.
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser |
                            QFile::ExeGroup | QFile::ExeOther);
    return true;
}

bool CreateUninstallList(const QString& listPath)
{
    QFile file(listPath);
    // Creates or empties the list; the file closes when the QFile goes out of scope.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool AppendUninstallPath(const QString& listPath, const QString& path)
{
    // Each path is written as UTF-8 followed by CRLF and passed through ToTextMode before it is
    // appended.
    return AppendToFile(listPath, ToTextMode(path.toUtf8() + "\r\n"));
}

QStringList ReadUninstallList(const QString& listPath, bool* pOk)
{
    QFile file(listPath);
    // pOk may be null. A list that cannot be opened gives an empty result and sets *pOk to false.
    if (!file.open(QIODevice::ReadOnly)) {
        if (pOk)
            *pOk = false;
        return {};
    }
    if (pOk)
        *pOk = true;
    QStringList paths;
    // Splitting on '\n' and trimming trailing whitespace reads CRLF lines back whole and drops
    // blank lines; leading spaces are kept.
    for (const QByteArray& line : file.readAll().split('\n')) {
        QString path = QString::fromUtf8(line);
        int end = path.size();
        while (end > 0 && path.at(end - 1).isSpace())
            --end;
        path.truncate(end);
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

int MakeListedFilesWritable(const QString& listPath)
{
    int changed = 0;
    for (const QString& path : ReadUninstallList(listPath)) {
        const QFileInfo info(path);
        // Symlinks and anything that is not a regular file are skipped, so a link's target is
        // never changed.
        if (info.isSymLink() || !info.isFile())
            continue;
        const QFile::Permissions permissions = info.permissions();
        // Files the owner can already write are skipped; the count covers only files whose
        // permissions were changed.
        if (permissions & QFile::WriteOwner)
            continue;
        if (QFile::setPermissions(path, permissions | QFile::WriteOwner | QFile::WriteUser))
            ++changed;
    }
    return changed;
}
