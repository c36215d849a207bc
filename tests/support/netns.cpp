#include "netns.h"

#include "testenv.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <sys/prctl.h>

namespace LoopbackNamespace {

static QString script()
{
    return TestEnv::sourceDir() + "/scripts/netns-run";
}

bool available()
{
    static int state = -1;
    if (state < 0) {
        QProcess p;
        p.start(script(), {QStringLiteral("true")});
        state = (p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) ? 1 : 0;
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(2000);
        }
    }
    return state == 1;
}

QString wrap(const QString &program, const QStringList &programArgs, QStringList &args)
{
    args = QStringList{program} + programArgs;
    return script();
}

const char *skipReason()
{
    return "cannot create a loopback-only network namespace here (unshare -rn); "
           "the whole program is never started on the real network by tests";
}

static const char marker[] = "VELSTRO_TEST_IN_NETNS";

bool isInside()
{
    return qEnvironmentVariableIsSet(marker);
}

int rerunIsolated(int boundMs)
{
    if (isInside()) {
        // The run outside waits for this one; should it be killed (a CTest timeout), this
        // run ends with it rather than live on.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        return -1;
    }
    if (!available())
        return -1;
    QStringList args;
    const QString program = wrap(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1), args);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(marker), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(program, args);
    // The test's own CTest timeout bounds the run (a sanitizer build on a loaded machine
    // can take many minutes); this bound only ends a run nothing else would.
    if (!child.waitForFinished(boundMs)) {
        child.kill();
        child.waitForFinished(5000);
        return 1;
    }
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}

} // namespace LoopbackNamespace
