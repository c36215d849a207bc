/*
 * Keeps one process-wide starter for the package receiver, empty until set; while it is empty,
 * startPackageReceiver starts nothing and returns null.
 */
#include "app/hooks.h"

namespace AppHooks {

namespace {
PackageReceiverStarter &packageReceiverStarter()
{
    static PackageReceiverStarter starter;
    return starter;
}
} // namespace

void setPackageReceiverStarter(PackageReceiverStarter starter)
{
    packageReceiverStarter() = std::move(starter);
}

QObject *startPackageReceiver(QObject *owner)
{
    const PackageReceiverStarter &starter = packageReceiverStarter();
    return starter ? starter(owner) : nullptr;
}

} // namespace AppHooks
