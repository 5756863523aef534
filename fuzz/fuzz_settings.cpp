// The settings files of the program folder: "Stratovue.ini", "Connection.ini" and
// "NetConfig.ini", each read from the same bytes.
#include "base/productsettings.h"
#include "fuzzfile.h"
#include "link/connconfig.h"
#include "registry/netconfig.h"

#include <QFileInfo>

#include <cstddef>
#include <cstdint>

// The same bytes are written under all three names, and the run stops if any file cannot be
// written.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QStringList aPaths;
    for (const char* name : {PRODUCT_INI, "Connection.ini", NETCONFIG_INI}) {
        aPaths << FuzzInputFile(QLatin1String(name), data, size);
        if (aPaths.last().isEmpty())
            return 0;
    }
    CProductSettings product;
    product.Read(aPaths[0]);
    // Device paths are queried for slots 1 to 8 against whatever settings were read.
    for (int n = 1; n <= 8; ++n)
        ComDevicePath(product, n);
    CConnConfig connection;
    connection.Read(aPaths[1]);
    // The net config is given its folder with a trailing slash and finds its file there by itself.
    CNetConfig netConfig(QFileInfo(aPaths[2]).path() + QLatin1Char('/'));
    netConfig.ReadLines();
    DescribeIgnoredLines(netConfig.Read());
    return 0;
}
