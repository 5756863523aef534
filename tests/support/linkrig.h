#pragma once

#include "fakebus.h"
#include "fakeclock.h"
#include "fakeserialport.h"
#include "link/instrlink.h"
#include "link/programstate.h"
#include "scriptedui.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

// The program state of every link test: the program folder, COM1 at 9600 baud, direct.
void ConfigureDirectCom1(CProgramState& app, const QString& folder);
// The port answers through the fake bus.
void AnswerThroughBus(CFakeSerialPort& port, CFakeBus& bus);

// One link over the scripted port and its fake instruments, on a clock the caller moves, in a
// folder of its own; configured as COM1 at 9600 baud and not yet connected. The port answers
// through the bus unless the caller gives it another responder. `prepare` runs before the link
// is made, for settings the link reads when it starts (devices, reconnecting, NetConfig.ini).
struct SLinkRig
{
    explicit SLinkRig(const std::function<void(SLinkRig&)>& prepare = {});
    ~SLinkRig();

    QTemporaryDir dir;
    CProgramState app;
    CScriptedUi ui;
    CFakeSerialPort port;
    CFakeBus bus;
    CFakeClock clock;
    std::unique_ptr<CInstrLink> link;
};

// What a disconnecting caller learns: true once disconnected, false when the user said No;
// empty while a question is still open.
std::optional<bool> Disconnected(CInstrLink& link);
