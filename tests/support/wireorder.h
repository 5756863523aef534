#pragma once

#include <QStringList>

// The frames the link sends, described as "05:P0", from the first ping of a scan of the
// instruments at 5 and 12 up to the first status requests of the reading cycle.
QStringList TwoInstrumentBringUp();
