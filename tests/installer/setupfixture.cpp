/*
 * Gives installer tests an isolated home: the constructor points HOME and the XDG variables under
 * m_dir's path and the destructor puts them back. MakeDistribution writes a read-only source tree
 * built from the copy plan and help page lists. ExpectedUninstallList gives the full paths an
 * uninstall should remove, in order. CScriptedPrompt records messages and questions, answers from
 * a queue and calls each callback at once.
 */
#include "setupfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void Put(const QString& path, const QByteArray& bytes)
{
    // Parent folders come first so nested names such as ENG/ or HelpVue5/Images/ can be written;
    // if open fails nothing is written, but permissions are still set.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    file.close();
    // No write bit is left, so each source file ends read-only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup);
}

} // namespace

CTestHome::CTestHome()
{
    const QByteArray root = m_dir.path().toLocal8Bit();
    const QList<QPair<QByteArray, QByteArray>> vars = {
        {"HOME", root + "/home"},
        {"XDG_DATA_HOME", root + "/home/.local/share"},
        {"XDG_CONFIG_HOME", root + "/home/.config"},
        {"XDG_CONFIG_DIRS", root + "/etc-xdg"},
    };
    // Each old value is saved before it is overwritten; an unset variable is saved as a null
    // QByteArray.
    for (const auto& [name, value] : vars) {
        m_saved.append({name, qgetenv(name.constData())});
        qputenv(name.constData(), value);
    }
    QDir().mkpath(Home());
}

CTestHome::~CTestHome()
{
    for (const auto& [name, value] : m_saved) {
        // A null saved value means the variable did not exist, so it is removed rather than set to
        // empty.
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

void CTestHome::MakeDistribution()
{
    const QString data = DataFolder();
    for (const SCopyItem& item : ProgramCopyPlan()) {
        // Language items get one file per language folder, with the language in the contents, so
        // tests can tell which copy was installed.
        if (item.bLanguage) {
            Put(data + QStringLiteral("/ENG/") + item.strName, "English " + item.strName.toUtf8());
            Put(data + QStringLiteral("/ITA/") + item.strName, "Italiano " + item.strName.toUtf8());
        } else {
            Put(data + QLatin1Char('/') + item.strName, item.strName.toUtf8());
        }
    }
    for (const QString& lang : {QStringLiteral("ENG"), QStringLiteral("ITA")}) {
        Put(data + QLatin1Char('/') + lang + QStringLiteral("/Welcome.txt"),
            lang.toUtf8() + " welcome\r\nsecond line\r\n");
        for (const QString& name : HelpPages() + HelpImages())
            Put(data + QLatin1Char('/') + lang + QLatin1Char('/') + name,
                lang.toUtf8() + ' ' + name.toUtf8());
    }
}

QStringList ExpectedUninstallList(const SSetupPlaces& places, bool withDesktopShortcut)
{
    // Written out rather than taken from the copy plan, so a change of order shows here.
    QStringList names = {"UnInstall_Stratovue",
                         "License.txt",
                         "Stratovue",
                         "Stratovue.png",
                         "Stratovue.ini",
                         "port.ini",
                         "Connection.ini",
                         "plant.bmp",
                         "HelpVue5/css_style.css",
                         "HelpVue5/HomeVue5.htm",
                         "HelpVue5/Main.htm",
                         "HelpVue5/Sommario.htm",
                         "HelpVue5/Titolo_SommarioVue5.htm",
                         "HelpVue5/Top.htm"};
    // Numbers are zero-padded to three digits: n = 7 gives Image007.jpg.
    for (int n = 1; n <= 56; ++n)
        names << QStringLiteral("HelpVue5/Images/Image%1.jpg").arg(n, 3, 10, QLatin1Char('0'));
    QStringList paths;
    for (const QString& name : names)
        paths << places.strInstallFolder + QLatin1Char('/') + name;
    paths << places.strDirectoryFile << places.strMenuFile
          << places.strMenuFolder + QStringLiteral("/Stratovue.desktop")
          << places.strMenuFolder + QStringLiteral("/UnInstall_Stratovue.desktop");
    // The desktop shortcut is listed last and only when requested.
    if (withDesktopShortcut)
        paths << places.DesktopShortcut();
    return paths;
}

void CScriptedPrompt::Message(const QString& text, MsgIcon icon, std::function<void()> done)
{
    m_aShown.append({text, icon});
    done();
}

void CScriptedPrompt::Ask(const QString& text, const QString& yes, const QString& no,
                          std::function<void(bool)> answer)
{
    m_aAsked << text + QStringLiteral(" [") + yes + QLatin1Char('/') + no + QLatin1Char(']');
    // Answers are taken in order; once the queue is empty every question gets false.
    answer(m_aAnswers.isEmpty() ? false : m_aAnswers.takeFirst());
}

void CScriptedPrompt::Pause(int ms, std::function<void()> done)
{
    // Nothing waits: the milliseconds are only added to a total and done runs at once.
    m_nPausedMs += ms;
    done();
}
