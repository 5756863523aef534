/*
 * Builds the remote monitor for a run without windows. Server status lines and chat from both
 * sides go to stderr, tagged; a client whose connection ends leaves the event loop with code 2;
 * and the link gets the monitor's hooks.
 */
#include "remote/remoteheadless.h"

#include "link/instrlink.h"
#include "remote/remotemonitor.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
void PrintTagged(const char* tag, const QString& text)
{
    std::fprintf(stderr, "[%s] %s\n", tag, text.toLocal8Bit().constData());
    std::fflush(stderr);
}
} // namespace

std::unique_ptr<CRemoteMonitor> StartHeadlessRemote(CProgramState& app, CInstrLink& link,
                                                    IUserInterface& ui)
{
    auto remote = std::make_unique<CRemoteMonitor>(app, link, ui);
    CRemoteMonitor* raw = remote.get();
    // With the monitor as context object, these connections are dropped when it is destroyed.
    QObject::connect(&raw->Server(), &CRemoteServer::LogLine, raw,
                     [](const QString& line) { PrintTagged("INFO", line); });
    QObject::connect(&raw->Server(), &CRemoteServer::ChatReceived, raw,
                     [](int id, const QString& line) {
                         PrintTagged("CHAT", QStringLiteral("From Client%1: %2").arg(id).arg(line));
                     });
    QObject::connect(&raw->Client(), &CSocketClient::ChatReceived, raw,
                     [](const QString& line) { PrintTagged("CHAT", "From Server: " + line); });
    QObject::connect(&raw->Client(), &CSocketClient::Ended, raw, [] { QCoreApplication::exit(2); });
    SLinkHooks hooks;
    raw->FillHooks(hooks);
    link.SetHooks(hooks);
    // The link's hooks call into the monitor, so the caller keeps it alive as long as the link may
    // call them.
    return remote;
}
