#pragma once

#include "base/productsettings.h"
#include "link/connconfig.h"
#include "monitor/instrwindows.h"
#include "registry/instrstatus.h"

#include <QString>

class IUserInterface;

// What the link, its dialogs and the subsystems built on the link (logging, remote) share with
// the rest of the program for one run: the program folder, the settings files, the instruments
// known on the current connection and their window models, the server's port and the data
// logger's file. The
// application object is one; they see only this part of it, so nothing below the application
// shell needs to know the shell.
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
    // The window models of those instruments, by address: the one owner of every model. The
    // link (or the network client) tells it when an instrument comes and goes; everything
    // else finds a model here by the record's address.
    CInstrWindows m_instrWindows;
    int m_nServerPort = 0;
    QString m_strLogFilePath;

private:
    QString m_strProgramFolder; // ends with "/"
};
