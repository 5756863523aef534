// The reply path of the link: whatever comes back from the bus, for any command, through line
// collection, reply handling and the instrument window, over the scripted port.
#include "link/command.h"
#include "linkrig.h"
#include "registry/netconfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The link connected to one instrument; then every frame gets the fuzzer's reply.
struct SRig : SLinkRig
{
    QByteArray reply;
    bool bFuzzing = false;

    SRig()
    {
        SFakeInstrument instrument;
        instrument.strModel = "KT7300.2";
        bus.m_mapInstruments[5] = instrument;
        QFile netConfig(dir.filePath(QLatin1String(NETCONFIG_INI)));
        if (netConfig.open(QIODevice::WriteOnly))
            netConfig.write("ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
        netConfig.close();
        port.m_fnResponder = [this](const QByteArray& frame) {
            return bFuzzing ? reply : bus.Answer(frame);
        };
        int readings = 0;
        QObject::connect(link.get(), &CInstrLink::ReadingDecoded, [&readings] { ++readings; });
        link->Connect();
        clock.RunUntil([&readings] { return readings > 0; }, 10000000);
        if (readings == 0)
            std::abort(); // the rig itself is broken
        QObject::disconnect(link.get(), &CInstrLink::ReadingDecoded, nullptr, nullptr);
        bFuzzing = true;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SRig rig;
    if (size == 0)
        return 0;
    // The first byte picks a command to queue besides the reading cycle (PING only the scan
    // sends); the rest is what the bus answers to every frame.
    const int kind = 1 + data[0] % (COMMAND_KIND_COUNT - 1);
    rig.reply = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    rig.link->AddCommand(5, kind, QStringLiteral("D"), QStringLiteral("0000"));
    const qsizetype before = rig.port.WrittenData().size();
    rig.clock.RunUntil([&] { return rig.port.WrittenData().size() >= before + 3; }, 200000);
    rig.port.ClearWritten();
    rig.ui.m_aMessages.clear();
    rig.ui.m_aIcons.clear();
    rig.ui.m_aQuestions.clear();
    rig.ui.m_aQuestionIcons.clear();
    rig.ui.m_aWaitTexts.clear();
    return 0;
}
