/*
 * Builds the common link fixture: direct COM1 at 9600 baud in the rig's temporary folder, the fake
 * port answering through the fake bus, and the link made last.
 */
#include "linkrig.h"

void ConfigureDirectCom1(CProgramState& app, const QString& folder)
{
    app.SetProgramFolder(folder);
    app.m_connConfig.m_nConnMode = CONN_DIRECT;
    app.m_connConfig.m_nComPort = 1;
    app.m_connConfig.m_nComBaudRate = 9600;
}

void AnswerThroughBus(CFakeSerialPort& port, CFakeBus& bus)
{
    port.m_fnResponder = [&bus](const QByteArray& frame) { return bus.Answer(frame); };
}

SLinkRig::SLinkRig(const std::function<void(SLinkRig&)>& prepare)
{
    ConfigureDirectCom1(app, dir.path());
    AnswerThroughBus(port, bus);
    // Runs after the defaults so it can override them, and before the link exists so the link
    // reads what it changed.
    if (prepare)
        prepare(*this);
    link = std::make_unique<CInstrLink>(app, ui, port, clock);
}

SLinkRig::~SLinkRig() = default;

std::optional<bool> Disconnected(CInstrLink& link)
{
    CAnswerProbe<bool> disconnected;
    link.Disconnect(disconnected.Answer());
    return disconnected.m_value;
}
