#pragma once

#include "installer/setupprompt.h"
#include "installer/setuprules.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A user's world in a temporary folder: HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and
// XDG_CONFIG_DIRS point into it for the life of the object, so nothing of the real user is
// touched and the desktop folder is the fallback <home>/Desktop.
class CTestHome
{
public:
    CTestHome();
    ~CTestHome();
    QString Root() const { return m_dir.path(); }
    QString Home() const { return m_dir.path() + QStringLiteral("/home"); }
    QString DataFolder() const { return m_dir.path() + QStringLiteral("/dist/data"); }
    QString DistFolder() const { return m_dir.path() + QStringLiteral("/dist"); }
    QString InstallFolder() const { return Home() + QStringLiteral("/Stratovue"); }
    SSetupPlaces Places() const { return UserPlaces(InstallFolder()); }

    // A complete distribution folder with small stand-in files, read-only as on a medium.
    void MakeDistribution();

private:
    QTemporaryDir m_dir;
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

// The uninstall list of a complete installation, in order.
QStringList ExpectedUninstallList(const SSetupPlaces& places, bool withDesktopShortcut);

// Answers at once: messages are recorded and acknowledged, questions take the next scripted
// answer (No when none is left), pauses are added up and skipped.
class CScriptedPrompt : public ISetupPrompt
{
public:
    struct SShown
    {
        QString strText;
        MsgIcon icon;
    };
    void Message(const QString& text, MsgIcon icon, std::function<void()> done) override;
    void Ask(const QString& text, const QString& yes, const QString& no,
             std::function<void(bool)> answer) override;
    void Pause(int ms, std::function<void()> done) override;

    QList<SShown> m_aShown;
    QStringList m_aAsked;
    QList<bool> m_aAnswers;
    int m_nPausedMs = 0;
};
