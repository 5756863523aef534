#pragma once

#include <memory>

class CInstrLink;
class CRemoteMonitor;
class CProgramState;
class IUserInterface;

// Remote monitoring without a window: the server serves as in the GUI, its status lines go to
// stderr as "[INFO]", chat lines as "[CHAT]"; the client's readings reach stdout through the
// link's reading signal. A client whose connection ends leaves the event loop with code 2, so
// that a supervisor can start it again.
std::unique_ptr<CRemoteMonitor> StartHeadlessRemote(CProgramState& app, CInstrLink& link,
                                                    IUserInterface& ui);
