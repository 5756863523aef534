/*
 * Keeps the program folder, always ending in a slash, and builds file paths from it. The
 * connection settings are read from and written to the CONNECTION_INI file there through the
 * shared CConnConfig, and a failed read warns the user.
 */
#include "link/programstate.h"

#include "base/userinterface.h"

#include <QDir>

CProgramState::CProgramState()
{
    SetProgramFolder(QDir::currentPath());
}

CProgramState::~CProgramState() = default;

void CProgramState::SetProgramFolder(const QString& folder)
{
    m_strProgramFolder = folder;
    // Without the slash, "/opt/app" + "x.ini" would give "/opt/appx.ini".
    if (!m_strProgramFolder.endsWith(QLatin1Char('/')))
        m_strProgramFolder += QLatin1Char('/');
}

QString CProgramState::FilePath(const QString& name) const
{
    return m_strProgramFolder + name;
}

bool CProgramState::ReadConnectionSettings(IUserInterface& ui)
{
    if (m_connConfig.Read(FilePath(QLatin1String(CONNECTION_INI))))
        return true;
    ui.Message(QStringLiteral("WARNING: Unable to open file Connection.ini"), MsgIcon::Information);
    return false;
}

bool CProgramState::WriteConnectionSettings() const
{
    return m_connConfig.Write(FilePath(QLatin1String(CONNECTION_INI)));
}
