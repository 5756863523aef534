#include "remote/messagebuffer.h"

#include "remote/remoteprotocol.h"

CMessageBuffer::CMessageBuffer(int limit) : m_nLimit(limit) {}

bool CMessageBuffer::Append(const QByteArray& bytes)
{
    m_data += bytes;
    // Only the tail after the last terminator counts against the limit; a burst of complete
    // messages is fine.
    const int last = m_data.lastIndexOf(TERMINATOR);
    const qsizetype rest = last < 0 ? m_data.size() : m_data.size() - last - 2;
    if (rest > m_nLimit) {
        m_data.clear();
        return false;
    }
    return true;
}

bool CMessageBuffer::TakeMessage(QByteArray* pMessage)
{
    const int end = m_data.indexOf(TERMINATOR);
    if (end < 0)
        return false;
    *pMessage = m_data.left(end).trimmed();
    m_data.remove(0, end + 2);
    return true;
}

QByteArray CMessageBuffer::TakeFragment()
{
    const QByteArray fragment = m_data.trimmed();
    m_data.clear();
    return fragment;
}

bool CMessageBuffer::HasFragment() const
{
    return !m_data.trimmed().isEmpty();
}
