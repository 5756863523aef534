/*
 * Keeps a process-wide pointer to the most recently constructed CStratovueApp and runs its
 * start-up settings reads. The destructor clears the pointer only if it still names this object,
 * so destroying an older instance leaves a newer one reachable.
 */
#include "app/stratovueapp.h"

#include "base/userinterface.h"

#include <QDir>

namespace {
CStratovueApp* g_pApp = nullptr;
}

CStratovueApp::CStratovueApp(QObject* parent) : QObject(parent)
{
    g_pApp = this;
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
    // Reset first, so values from an earlier read do not survive a failed one.
    m_settings = CProductSettings();
    if (!m_settings.Read(FilePath(QLatin1String(PRODUCT_INI))))
        ui.Message(QStringLiteral("Unable to open Stratovue.ini"), MsgIcon::None);
    m_strHandbook = m_settings.m_strHandbook;
    m_nServerPort = m_settings.m_nServerPort;
}
