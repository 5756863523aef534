/*
 * Builds the expected frames in a fixed order: pings to both addresses, six queries per
 * instrument, then for each instrument the R queries letter by letter ending with RR, then the
 * status requests.
 */
#include "wireorder.h"

QStringList TwoInstrumentBringUp()
{
    QStringList expected = {"05:P0", "0C:P0"};
    for (const char* a : {"05", "0C"})
        for (const char* body : {"G0", "G1", "R2", "G2", "G8", "DA"})
            expected << QString::asprintf("%s:%s", a, body);
    for (const char* a : {"05", "0C"}) {
        for (const char* letter : {"D", "E", "F", "G", "H", "I", "O", "P", "L", "M", "N", "Q"})
            expected << QString::asprintf("%s:R%s", a, letter);
        expected << QString::asprintf("%s:RR", a);
    }
    expected << "05:S0"
             << "0C:S0"
             << "05:S2"
             << "0C:S2"
             << "05:S2";
    return expected;
}
