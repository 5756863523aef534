/*
 * Drains stdout and stderr on every poll, so the buffers hold everything read so far each time
 * done() is checked.
 */
#include "programoutput.h"

#include <QProcess>
#include <QTest>

bool WaitForOutput(QProcess& program, QByteArray& out, QByteArray& err,
                   const std::function<bool()>& done, int ms)
{
    return QTest::qWaitFor(
        [&] {
            out += program.readAllStandardOutput();
            err += program.readAllStandardError();
            return done();
        },
        ms);
}
