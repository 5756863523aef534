#pragma once

#include <QList>
#include <QObject>

#include <functional>
#include <map>

class CDisplayInstr;

// The one owner of the instrument window models: it makes the model of an address, finds it
// by address and deletes it. Every other object (records, the link, the widgets, the logger,
// the servers) asks it by address and keeps at most a QPointer across events. The link tells
// it what happened on the bus: an instrument brought up, removed, or the whole list dropped.
class CInstrWindows : public QObject
{
    Q_OBJECT

public:
    explicit CInstrWindows(QObject* parent = nullptr);
    // Deletes the models still held (AboutToDelete is emitted for each).
    ~CInstrWindows() override;

    // Makes the model of an address that has none: its address is set, `prepare` runs on it,
    // then Created is emitted. Null when the address already has a model (that one stays).
    CDisplayInstr* Create(int address, const std::function<void(CDisplayInstr&)>& prepare = {});
    // The model of the address, or null.
    CDisplayInstr* Find(int address) const;
    // AboutToDelete, then the model is deleted; nothing when the address has none.
    void Remove(int address);
    // Every model goes, in address order.
    void RemoveAll();
    // The instrument moved to another address (setup dialog): its model follows it. False,
    // and nothing changes, when `from` has no model or `to` already has one.
    bool Readdress(int from, int to);

    int Count() const { return int(m_models.size()); }
    // The addresses that have a model, in ascending order.
    QList<int> Addresses() const;

Q_SIGNALS:
    // A model was made for its address (m_nAddress) and prepared.
    void Created(CDisplayInstr* window);
    // The model is no longer found by its address and is deleted when this returns.
    void AboutToDelete(CDisplayInstr* window);

private:
    void Delete(CDisplayInstr* window);

    std::map<int, CDisplayInstr*> m_models;
};
