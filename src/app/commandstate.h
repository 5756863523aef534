#pragma once

#include "link/connconfig.h"
#include "resources/commandids.h"

#include <QString>

// What the enable rules of the commands look at.
struct SCommandState
{
    bool bConnected = false;
    ConnMode nConnMode = CONN_UNSET;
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
