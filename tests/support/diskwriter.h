#pragma once

// Keeps a disk busy as another program writing large files with a flush would (dd with
// conv=fsync): span bytes written in 1 MiB pieces, then fdatasync, again and again from the
// file's start, on a thread of its own, until stopped or its time is up. The written data
// waits in the page cache until the flush, so any other flush meanwhile queues behind it.
// The file is removed at the end. Header only (tests and benches).

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

class DiskWriter
{
public:
    explicit DiskWriter(const QString &folder, qint64 maxMs = 300000, qint64 span = 256LL * 1024 * 1024)
        : m_path(QDir(folder).filePath(QStringLiteral("disk-writer.bin")))
    {
        m_thread = std::thread([this, maxMs, span] {
            const int fd = ::open(QFile::encodeName(m_path).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
            if (fd < 0) {
                m_failed = true;
                return;
            }
            const QByteArray chunk(1024 * 1024, 'w');
            QElapsedTimer clock;
            clock.start();
            qint64 offset = 0;
            while (!m_stop && clock.elapsed() < maxMs) {
                if (::pwrite(fd, chunk.constData(), size_t(chunk.size()), offset) != chunk.size()) {
                    m_failed = true;
                    break;
                }
                offset += chunk.size();
                if (offset < span)
                    continue;
                if (::fdatasync(fd) != 0) {
                    m_failed = true;
                    break;
                }
                ++m_syncs;
                offset = 0;
            }
            ::close(fd);
        });
    }
    ~DiskWriter()
    {
        stop();
        QFile::remove(m_path);
    }
    DiskWriter(const DiskWriter &) = delete;
    DiskWriter &operator=(const DiskWriter &) = delete;

    // Waits (bounded) for the first flush; false when the writer could not write.
    bool waitStarted()
    {
        QElapsedTimer clock;
        clock.start();
        while (m_syncs.load() == 0 && !m_failed && clock.elapsed() < 120000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return m_syncs.load() > 0;
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    qint64 syncs() const { return m_syncs.load(); }

private:
    QString m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop{false}, m_failed{false};
    std::atomic<qint64> m_syncs{0};
};
