#pragma once

#include <QByteArray>
#include <QString>

// Bytes from outside (datagrams, names in packages) on one log line: printable ASCII
// stays, every other byte and the backslash become "\xNN", so no line can be split or
// forged. Beyond maxBytes the text ends with "... (<total> bytes)".
QString escapedForLog(const QByteArray &bytes, int maxBytes = 2048);
