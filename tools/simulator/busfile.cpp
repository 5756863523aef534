/*
 * Turns a bus file into simulated instruments, each with its own seed. LoadBusFile trims each
 * line, skips blank and '#' lines, and starts a new CSimInstrument at each [instrument] header. It
 * hands every key=value line to the current instrument's SetProperty. The first problem stops
 * loading with a "path:line: " message.
 */
#include "busfile.h"

#include <QFile>

quint32 InstrumentSeed(quint32 nSeed, int index)
{
    // The unsigned arithmetic wraps modulo 2^32. Seed 1 gives 2654435762 for index 0 and
    // 2654476265 for index 1.
    return nSeed * 2654435761u + quint32(index) * 40503u + 1u;
}

bool LoadBusFile(const QString& path, quint32 nSeed,
                 std::vector<std::unique_ptr<CSimInstrument>>* pInstruments, QString* pError)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *pError = QStringLiteral("cannot open bus file ") + path;
        return false;
    }
    CSimInstrument* pCurrent = nullptr;
    int lineNumber = 0;
    // Instruments created before an error stay in the vector.
    while (!file.atEnd()) {
        // Every line is counted, skipped ones included, so messages name the real file line.
        ++lineNumber;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString where = QStringLiteral("%1:%2: ").arg(path).arg(lineNumber);
        if (line.compare(QLatin1String("[instrument]"), Qt::CaseInsensitive) == 0) {
            pInstruments->push_back(
                std::make_unique<CSimInstrument>(InstrumentSeed(nSeed, int(pInstruments->size()))));
            pCurrent = pInstruments->back().get();
            continue;
        }
        // Splits at the first '=', so a value may itself contain '='.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            *pError = where + QStringLiteral("key = value or [instrument] expected");
            return false;
        }
        if (!pCurrent) {
            *pError = where + QStringLiteral("settings before the first [instrument]");
            return false;
        }
        QString error;
        if (!pCurrent->SetProperty(line.left(eq), line.mid(eq + 1), &error)) {
            *pError = where + error;
            return false;
        }
    }
    return true;
}
