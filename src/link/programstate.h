#pragma once

#include "base/productsettings.h"
#include "link/connconfig.h"
#include "registry/instrstatus.h"

#include <QString>

class IUserInterface;

// What the link and its dialogs share with the rest of the program for one run: the program
// folder, the settings files and the instruments known on the current connection. The
// application object is one; the link sees only this part of it, so nothing below the
// application shell needs to know the shell.
class CProgramState
{
public:
    CProgramState();
    virtual ~CProgramState();

    // Reads "Connection.ini"; when it cannot be opened the user is told and the current
    // values stay.
    bool ReadConnectionSettings(IUserInterface& ui);
    bool WriteConnectionSettings() const;

    // Program folder + name.
    QString FilePath(const QString& name) const;
    QString ProgramFolder() const { return m_strProgramFolder; }
    void SetProgramFolder(const QString& folder);

    CProductSettings m_settings;
    CConnConfig m_connConfig;
    CInstrList m_aInstrStatus;

private:
    QString m_strProgramFolder; // ends with "/"
};
