/*
 * Points the stream's descriptor at an unlinked temporary file, which also catches output that
 * bypasses stdio, and restores the saved descriptor at the end.
 */
#include "stdoutcapture.h"

#include <cstdlib>
#include <unistd.h>

StdoutCapture::StdoutCapture(FILE *stream) : m_stream(stream)
{
    // Text buffered earlier belongs to the old target.
    std::fflush(m_stream);
    m_fd = fileno(m_stream);
    char name[] = "/tmp/velstro-stdout-XXXXXX";
    m_tmpFd = mkstemp(name);
    if (m_tmpFd < 0)
        return;
    unlink(name);
    m_savedFd = dup(m_fd);
    dup2(m_tmpFd, m_fd);
}

StdoutCapture::~StdoutCapture()
{
    std::fflush(m_stream);
    if (m_savedFd >= 0) {
        dup2(m_savedFd, m_fd);
        close(m_savedFd);
    }
    if (m_tmpFd >= 0)
        close(m_tmpFd);
}

QByteArray StdoutCapture::text() const
{
    std::fflush(m_stream);
    QByteArray out;
    if (m_tmpFd < 0)
        return out;
    char buf[4096];
    off_t pos = 0;
    for (;;) {
        // pread leaves alone the file offset that the redirected descriptor shares and writes at.
        const ssize_t n = pread(m_tmpFd, buf, sizeof buf, pos);
        if (n <= 0)
            break;
        out.append(buf, int(n));
        pos += n;
    }
    return out;
}
