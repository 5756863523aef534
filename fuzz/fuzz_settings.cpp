// The settings files of the program folder: "Stratovue.ini", "Connection.ini" and
// "NetConfig.ini", each read from the same bytes.
#include "base/productsettings.h"
#include "link/connconfig.h"
#include "registry/netconfig.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
QTemporaryDir* Folder()
{
    static QTemporaryDir dir;
    return &dir;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QTemporaryDir* dir = Folder();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char* name : {PRODUCT_INI, "Connection.ini", NETCONFIG_INI}) {
        QFile file(dir->filePath(QLatin1String(name)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    CProductSettings product;
    product.Read(dir->filePath(QLatin1String(PRODUCT_INI)));
    for (int n = 1; n <= 8; ++n)
        ComDevicePath(product, n);
    CConnConfig connection;
    connection.Read(dir->filePath(QStringLiteral("Connection.ini")));
    CNetConfig netConfig(dir->path() + QLatin1Char('/'));
    netConfig.ReadLines();
    netConfig.Read();
    return 0;
}
