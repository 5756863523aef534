/*
 * Decides which menu commands can be chosen from a snapshot of connection state, and what kind of
 * file Open was given from its extension. Both functions are pure and keep no state.
 */
#include "app/commandstate.h"

#include <QFileInfo>

bool IsCommandEnabled(int id, const SCommandState& state)
{
    // Only a connected direct link counts as serial, and instrument and server commands need it.
    const bool serial = state.bConnected && state.nConnMode == CONN_DIRECT;
    switch (id) {
    case ID_CONNECT:
    case ID_AUTODETECT:
        return !state.bConnected;
    case ID_DISCONNECT:
        return state.bConnected;
    case ID_ADD_INSTR:
        return serial && !state.bBusChecking;
    case ID_REMOVE_INSTR:
        return serial;
    case ID_DATALOGGER:
        return state.bConnected && !state.bLoggerCreated;
    case ID_CHAT_WINDOWS:
        return state.bConnected &&
               (state.nConnMode == CONN_CLIENT || (serial && state.bServerMode));
    case ID_SERVER_WINDOWS:
        return serial && state.bServerMode;
    // Commands not listed here are always enabled.
    default:
        return true;
    }
}

OpenedFileKind ClassifyOpenedFile(const QString& path)
{
    const QString ext = QFileInfo(path).suffix();
    // The suffix is compared without regard to case, so "RUN.IDN" is a recording.
    if (ext.compare(QLatin1String("idn"), Qt::CaseInsensitive) == 0)
        return OpenedFileKind::Recording;
    if (ext.compare(QLatin1String("ldn"), Qt::CaseInsensitive) == 0)
        return OpenedFileKind::Log;
    return OpenedFileKind::None;
}
