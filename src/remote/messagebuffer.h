#pragma once

#include <QByteArray>
#include <QList>

// The input of one connection. TCP may split a message anywhere or join several in one read;
// the buffer keeps what has arrived and hands out every complete "&&"-terminated message in
// order, trimmed of white space, without its terminator.
class CMessageBuffer
{
public:
    explicit CMessageBuffer(int limit);

    // Adds received bytes. False when the unterminated rest has grown beyond the limit: the
    // peer is not speaking the protocol (the buffer is then emptied).
    bool Append(const QByteArray& bytes);
    // The next complete message, or false when none is complete yet.
    bool TakeMessage(QByteArray* pMessage);
    // The unterminated rest, trimmed, which is removed.
    QByteArray TakeFragment();
    bool HasFragment() const;
    int Size() const { return int(m_data.size()); }
    void Clear() { m_data.clear(); }

private:
    QByteArray m_data;
    int m_nLimit;
};
