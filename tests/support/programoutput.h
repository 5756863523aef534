#pragma once

#include <QByteArray>

#include <functional>

class QProcess;

// Collects a running program's stdout and stderr into `out` and `err` until `done` holds or
// `ms` have passed; the result of `done`.
bool WaitForOutput(QProcess& program, QByteArray& out, QByteArray& err,
                   const std::function<bool()>& done, int ms);
