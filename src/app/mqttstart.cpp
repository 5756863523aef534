/*
 * Starts MQTT publishing for the link and turns any start-up error into one warning to the user.
 * StartMqtt gives StartMqttPublisher a lambda that builds each published instrument from its
 * record. It then overlays what the matching instrument window holds: temperature unit, alert
 * status and alert levels, plus the model when the record has none. The lambda holds a reference
 * to the app's window collection, so it is valid only while the app lives.
 */
#include "app/mqttstart.h"

#include "app/stratovueapp.h"
#include "base/userinterface.h"
#include "monitor/displayinstr.h"
#include "mqtt/mqttpublisher.h"

namespace {
// The instrument window knows what the list does not keep: the unit it shows and, on a
// network client, the alert settings the server sent.
SMqttInstrument InstrumentOf(const CInstrWindows& windows, const CInstrStatus& record)
{
    SMqttInstrument instrument = MqttInstrumentFromRecord(record);
    // Windows are looked up by the record's address value; a record with no window is published
    // from the record alone.
    if (const CDisplayInstr* window = windows.Find(record.GetAddressValue())) {
        instrument.nTempUnit = window->m_nTempUnit;
        // The window's model only fills a gap; a model already in the record wins.
        if (instrument.strModel.isEmpty())
            instrument.strModel = window->m_strModel;
        instrument.wAlertStatus = window->m_wAlertStatus;
        for (int i = 0; i < ALERT_LEVEL_WINDOW_SLOTS; ++i)
            instrument.nAlertLevel[size_t(i)] = window->m_nAlertLevel[size_t(i)];
    }
    return instrument;
}
} // namespace

std::unique_ptr<CMqttPublisher> StartMqtt(CStratovueApp& app, CInstrLink& link, IUserInterface& ui,
                                          IClock* clock)
{
    QString error;
    std::unique_ptr<CMqttPublisher> publisher = StartMqttPublisher(
        app, link, clock,
        [&windows = app.m_instrWindows](const CInstrStatus& record) {
            return InstrumentOf(windows, record);
        },
        &error);
    // Whatever publisher was made is returned even when an error was reported.
    if (!error.isEmpty())
        ui.Message(QStringLiteral("WARNING: ") + error, MsgIcon::Exclamation);
    return publisher;
}
