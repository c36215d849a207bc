#include "netns.h"

#include "testenv.h"

#include <QProcess>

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

} // namespace LoopbackNamespace
