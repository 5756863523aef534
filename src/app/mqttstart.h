#pragma once

#include <memory>

class CInstrLink;
class CMqttPublisher;
class CStratovueApp;
class IClock;
class IUserInterface;

// MQTT publishing over the link as "Stratovue.ini" sets it up; nothing when it is off. A bad
// setting is told once, with its key, and the program goes on without MQTT.
std::unique_ptr<CMqttPublisher> StartMqtt(CStratovueApp& app, CInstrLink& link, IUserInterface& ui,
                                          IClock* clock = nullptr);
