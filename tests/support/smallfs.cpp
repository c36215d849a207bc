/*
 * Runs the test program a second time under unshare, with a marker variable in its environment, so
 * that this copy can mount and fill a tmpfs of its own. The outer process waits and passes on the
 * exit code; the copy finds the marker, gets -1 and goes on to the tests. mount refuses without
 * the marker, so the rerun has to come first.
 */
#include "smallfs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace SmallFileSystem {

namespace {
const char kMarker[] = "VELSTRO_TEST_IN_MOUNTNS";
}

bool isInside()
{
    return qEnvironmentVariableIsSet(kMarker);
}

int rerunInMountNamespace()
{
    if (isInside()) {
        // The run outside waits for this one; should it be killed, this one ends with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        return -1;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kMarker), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // -r maps the user to root in a new user namespace, which is what permits mounting; -m adds
    // the mount namespace. mid(1) drops the program name, already given as the path.
    child.start(QStringLiteral("unshare"), QStringList{QStringLiteral("-rm"), QStringLiteral("--"),
                                                       QCoreApplication::applicationFilePath()}
                                               + QCoreApplication::arguments().mid(1));
    if (!child.waitForStarted(10000))
        return -1;
    // The test's own CTest timeout bounds the run; this only ends one nothing else would.
    if (!child.waitForFinished(3600 * 1000)) {
        child.kill();
        child.waitForFinished(5000);
        return 1;
    }
    // A crashed run has no usable exit code and counts as 1.
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}

bool mount(const QString &dir, qint64 bytes)
{
    // Tested before mkpath, so that outside the namespace not even the folder is made.
    if (!isInside() || !QDir().mkpath(dir))
        return false;
    const QByteArray options = "size=" + QByteArray::number(bytes);
    return ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options.constData()) == 0;
}

void unmount(const QString &dir)
{
    ::umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
}

QString fill(const QString &dir)
{
    const QString path = dir + QStringLiteral("/filler");
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return QString();
    const QByteArray block(4096, 'x');
    qint64 written = 0;
    for (;;) {
        // A short write still counts; the loop ends at the first write that takes nothing.
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        if (n <= 0)
            break;
        written += n;
    }
    // The last bytes a block did not take.
    while (::write(fd, block.constData(), 1) == 1)
        ++written;
    ::close(fd);
    return written > 0 ? path : QString();
}

const char *skipReason()
{
    return "cannot make a private mount namespace here (unshare -rm): the full disk is not tried";
}

} // namespace SmallFileSystem
