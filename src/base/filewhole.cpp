// Reading a whole file the client did not write itself, bounded.
#include "base/filewhole.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileRead readWhole(const QString &path, qint64 maxBytes, QByteArray *out)
{
    // A file compiled into the program lies in its own memory, not on disk.
    if (path.startsWith(QLatin1String(":/"))) {
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly))
            return FileRead::NoFile;
        if (resource.size() > maxBytes)
            return FileRead::TooLarge;
        *out = resource.readAll();
        return FileRead::Read;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FileRead::NoFile;
    struct stat st;
    FileRead result = FileRead::Read;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        result = FileRead::NoFile;
    else if (st.st_size > maxBytes)
        result = FileRead::TooLarge;
    if (result == FileRead::Read) {
        out->resize(int(st.st_size));
        qint64 got = 0;
        while (got < out->size()) {
            const ssize_t n = ::read(fd, out->data() + got, size_t(out->size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        out->resize(int(got)); // a file cut meanwhile is read as far as it goes
    }
    ::close(fd);
    return result;
}
