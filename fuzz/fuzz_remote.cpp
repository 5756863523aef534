// The remote message stream: the input arrives in pieces (the first byte sets their size, as
// TCP may split or join messages anywhere), every complete message is handled with the
// protocol's parse functions as the server and the client dispatch it, and the unterminated
// rest as the fragment a peer leaves at the end.
#include "remote/messagebuffer.h"
#include "remote/plantshare.h"
#include "remote/remoteprotocol.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {
QString ShareRoot()
{
    static QTemporaryDir dir;
    return dir.path();
}

void Handle(const QByteArray& text)
{
    // Server side: requests of a client.
    for (const char* keyword : {KW_CLIENT_CONN_CLOSE, KW_GET_INSTR_LIST, KW_GET_PLANT_FILE_NAME,
                                KW_CHAT_MSG, KW_READ_CH, KW_GET_INSTR_ALERTS})
        if (text.contains(keyword))
            RequestClientId(text, keyword);
    if (text.contains(KW_CHAT_MSG))
        ChatLine(QString::fromLatin1(ClientChatLine(text)));

    // Client side: answers of the server.
    SInstrListEntry entry;
    ParseInstrListEntry(text, &entry);
    if (text.contains(KW_CONN_OK))
        ConnOkClientId(text);
    SRemoteReading reading;
    if (text.contains(KW_RD_CH))
        ParseRdCh(text, &reading);
    if (text.contains(KW_CHAT_MSG))
        ServerChatLine(text);
    if (text.contains(KW_PLANT_FILE_NAME))
        ResolvePlantSharePath(ShareRoot(), QString::fromLatin1(PlantFileNamePath(text)));
    SRemoteAlerts alerts;
    if (text.contains(KW_INSTR_ALERTS_1))
        ParseInstrAlerts(text, 6, &alerts);
    if (text.contains(KW_INSTR_ALERTS_2))
        ParseInstrAlerts(text, 7, &alerts);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = std::size_t(data[0] % 64) + 1;
    CMessageBuffer buffer(INPUT_LIMIT);
    QByteArray message;
    for (std::size_t at = 1; at < size; at += piece) {
        const std::size_t n = std::min(piece, size - at);
        if (!buffer.Append(QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(n))))
            continue;
        while (buffer.TakeMessage(&message))
            Handle(message);
    }
    if (buffer.HasFragment())
        Handle(buffer.TakeFragment());
    return 0;
}
