#pragma once

#include <QString>

// Command ids of the main menu and toolbar.
enum CommandId : int
{
    ID_FILE_OPEN = 57601,
    ID_APP_EXIT = 57665,
    ID_CONNECT = 32771,
    ID_DISCONNECT = 32772,
    ID_CONNECTION_SETUP = 32773,
    ID_CUSTOMIZE_PLANT = 32775,
    ID_CHAT_WINDOWS = 32776,
    ID_ADD_INSTR = 32782,
    ID_REMOVE_INSTR = 32783,
    ID_DATALOGGER = 32789,
    ID_AUTODETECT = 32801,
    ID_LICENSE = 32803,
    ID_HANDBOOK = 32804,
    ID_SERVER_WINDOWS = 32805,
    ID_APP_ABOUT = 57664,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};

// What the enable rules of the commands look at.
struct SCommandState
{
    bool bConnected = false;
    int nConnMode = -1; // 0 direct COM, 1 network client, 2 modem
    bool bServerMode = false;
    bool bLoggerCreated = false; // the data-logging window exists
    bool bBusChecking = false;   // the scan and the bring-up of what it found still run
};

// Whether the command can be chosen in this state.
bool IsCommandEnabled(int id, const SCommandState& state);

// What "&Open" does with the chosen file, by its extension.
enum class OpenedFileKind
{
    None,
    Recording, // "idn"
    Log,       // "ldn"
};
OpenedFileKind ClassifyOpenedFile(const QString& path);
