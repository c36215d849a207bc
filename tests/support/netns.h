#pragma once

#include <QString>
#include <QStringList>

// The whole program searches for nodes by multicast and broadcast when it starts, so
// tests start it only inside a private network namespace that holds nothing but
// loopback (unshare -rn, lo up).
namespace LoopbackNamespace {

// True when this machine lets us create such a namespace.
bool available();

// The command line that runs program with args inside a fresh loopback-only namespace.
// Returns the program to start; args receives its arguments.
QString wrap(const QString &program, const QStringList &programArgs, QStringList &args);

// Message for QSKIP when the namespace cannot be made.
const char *skipReason();

// For test executables that bind the system's fixed ports: runs this same executable
// again inside a fresh loopback-only namespace, so runs in other build folders on the
// same machine never meet its sockets. Returns the child's exit code, or -1 when the
// caller should run the tests itself (already inside, or no namespace to be had). A run
// still going after boundMs is ended (a bench that runs longer than an hour says so).
int rerunIsolated(int boundMs = 3600 * 1000);

// True inside the namespace that rerunIsolated made: the network counters of the
// system then count this test's traffic only.
bool isInside();

} // namespace LoopbackNamespace

// main() for a test object that binds fixed ports; AppClass is QCoreApplication,
// QGuiApplication or QApplication.
#define VELSTRO_ISOLATED_TEST_MAIN(TestObject, AppClass)                                          \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        AppClass app(argc, argv);                                                                  \
        const int isolated = LoopbackNamespace::rerunIsolated();                                   \
        if (isolated >= 0)                                                                         \
            return isolated;                                                                       \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
