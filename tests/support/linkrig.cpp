#include "linkrig.h"

SLinkRig::SLinkRig()
{
    app.SetProgramFolder(dir.path());
    app.m_connConfig.m_nConnMode = CONN_DIRECT;
    app.m_connConfig.m_nComPort = 1;
    app.m_connConfig.m_nComBaudRate = 9600;
    port.m_fnResponder = [this](const QByteArray& frame) { return bus.Answer(frame); };
    link = std::make_unique<CInstrLink>(app, ui, port, clock);
}

SLinkRig::~SLinkRig() = default;

std::optional<bool> Disconnected(CInstrLink& link)
{
    CAnswerProbe<bool> disconnected;
    link.Disconnect(disconnected.Answer());
    return disconnected.m_value;
}
