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

} // namespace LoopbackNamespace
