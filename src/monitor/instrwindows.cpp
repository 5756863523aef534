/*
 * Keeps at most one display-instrument model per bus address in an ordered map, and creates,
 * finds, moves and deletes those models. Each deletion goes through Delete, so AboutToDelete is
 * always emitted while the model is still alive. By that time the map entry is already gone, so a
 * listener that looks the address up finds nothing. Readdress only moves the map entry and updates
 * the model's address; it emits no signal.
 */
#include "monitor/instrwindows.h"

#include "monitor/displayinstr.h"

#include <utility>

CInstrWindows::CInstrWindows(QObject* parent) : QObject(parent) {}

CInstrWindows::~CInstrWindows()
{
    RemoveAll();
}

CDisplayInstr* CInstrWindows::Create(int address,
                                     const std::function<void(CDisplayInstr&)>& prepare)
{
    // A second Create for an address returns null. The model already there is kept, and `prepare`
    // never runs.
    if (m_models.count(address))
        return nullptr;
    auto* window = new CDisplayInstr(this);
    window->m_nAddress = address;
    m_models.emplace(address, window);
    if (prepare)
        prepare(*window);
    // Emitted after `prepare`, so listeners only ever see a prepared model.
    Q_EMIT Created(window);
    return window;
}

CDisplayInstr* CInstrWindows::Find(int address) const
{
    const auto it = m_models.find(address);
    return it == m_models.end() ? nullptr : it->second;
}

void CInstrWindows::Remove(int address)
{
    const auto it = m_models.find(address);
    if (it == m_models.end())
        return;
    CDisplayInstr* window = it->second;
    // Out of the map first: whoever hears of the deletion finds the address empty.
    m_models.erase(it);
    Delete(window);
}

void CInstrWindows::RemoveAll()
{
    // Taken out whole: a listener that makes or removes models meanwhile works on the new map.
    const auto models = std::exchange(m_models, {});
    for (const auto& [address, window] : models)
        Delete(window);
}

void CInstrWindows::Delete(CDisplayInstr* window)
{
    // Emitted before the delete so that listeners can still use the pointer to drop their
    // references.
    Q_EMIT AboutToDelete(window);
    delete window;
}

bool CInstrWindows::Readdress(int from, int to)
{
    // Same address: nothing moves, and the call succeeds only if that address has a model.
    if (from == to)
        return m_models.count(from) != 0;
    const auto it = m_models.find(from);
    if (it == m_models.end() || m_models.count(to))
        return false;
    CDisplayInstr* window = it->second;
    // `to` was checked free above, so emplace always inserts and the model is never lost.
    m_models.erase(it);
    m_models.emplace(to, window);
    window->m_nAddress = to;
    return true;
}

QList<int> CInstrWindows::Addresses() const
{
    QList<int> addresses;
    addresses.reserve(qsizetype(m_models.size()));
    for (const auto& entry : m_models)
        addresses.append(entry.first);
    return addresses;
}
