#include "app/stratovueapp.h"

#include "base/userinterface.h"

#include <QDir>

namespace {
CStratovueApp* g_pApp = nullptr;
}

CStratovueApp::CStratovueApp(QObject* parent) : QObject(parent)
{
    g_pApp = this;
    SetProgramFolder(QDir::currentPath());
}

CStratovueApp::~CStratovueApp()
{
    if (g_pApp == this)
        g_pApp = nullptr;
}

CStratovueApp* CStratovueApp::Instance()
{
    return g_pApp;
}

void CStratovueApp::SetProgramFolder(const QString& folder)
{
    m_strProgramFolder = folder;
    if (!m_strProgramFolder.endsWith(QLatin1Char('/')))
        m_strProgramFolder += QLatin1Char('/');
}

QString CStratovueApp::FilePath(const QString& name) const
{
    return m_strProgramFolder + name;
}

void CStratovueApp::InitInstance(IUserInterface& ui)
{
    ReadProductSettings(ui);
    ReadConnectionSettings(ui);
}

void CStratovueApp::ReadProductSettings(IUserInterface& ui)
{
    // The program works with the files of the folder it was started in.
    SetProgramFolder(QDir::currentPath());
    m_strHandbook.clear();
    m_settings = CProductSettings();
    if (!m_settings.Read(FilePath(QLatin1String(PRODUCT_INI))))
        ui.Message(QStringLiteral("Unable to open Stratovue.ini"), MsgIcon::None);
    m_strHandbook = m_settings.m_strHandbook;
    m_nServerPort = m_settings.m_nServerPort;
}

bool CStratovueApp::ReadConnectionSettings(IUserInterface& ui)
{
    if (m_connConfig.Read(FilePath(QLatin1String(CONNECTION_INI))))
        return true;
    ui.Message(QStringLiteral("WARNING: Unable to open file Connection.ini"), MsgIcon::Information);
    return false;
}

bool CStratovueApp::WriteConnectionSettings() const
{
    return m_connConfig.Write(FilePath(QLatin1String(CONNECTION_INI)));
}
