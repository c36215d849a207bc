#pragma once

#include <QByteArray>
#include <cstdio>

// Redirects the process's standard output (or error) into a temporary file while it
// lives; text() flushes and returns what was written so far.
class StdoutCapture
{
public:
    explicit StdoutCapture(FILE *stream = stdout);
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    QByteArray text() const;

private:
    FILE *m_stream;
    int m_fd = -1;
    int m_savedFd = -1;
    int m_tmpFd = -1;
};
