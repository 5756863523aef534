#pragma once

#include <QByteArray>

// Whether an answer line (trimmed, neither "?" nor "#" first) has the shape its command's
// answer must have: a reading its eight "$"-closed fields of numbers or status texts, the
// clock and alert registers their hex digits, the parameters their decimal number, the identity
// texts no control characters. A line without that shape carries nothing to store: it counts
// as a bad reply. Answers that are acknowledgements only, PING and the unit text have no shape
// to miss.
bool HasReplyShape(int kind, const QByteArray& line);
