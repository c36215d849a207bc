/*
 * Keeps one callable per hook in a static slot: a setter moves it in, replacing any earlier one,
 * and the matching call runs it, or returns null or does nothing while the slot is empty. No lock
 * guards the slots, so registering must not overlap with a call.
 */
#include "base/hooks.h"

namespace AppHooks {

namespace {
// A static inside a function is built at first use, so a setter finds its slot ready even during
// static initialisation.
PackageReceiverStarter &packageReceiverStarter()
{
    static PackageReceiverStarter starter;
    return starter;
}
NotifierFactory &notifierFactory()
{
    static NotifierFactory factory;
    return factory;
}
RunningPlanStopper &runningPlanStopper()
{
    static RunningPlanStopper stopper;
    return stopper;
}
EncoderCaptionDialogOpener &encoderCaptionDialogOpener()
{
    static EncoderCaptionDialogOpener opener;
    return opener;
}
} // namespace

void setPackageReceiverStarter(PackageReceiverStarter starter)
{
    packageReceiverStarter() = std::move(starter);
}

QObject *startPackageReceiver(QObject *owner)
{
    // Taken by reference, not copied, so a starter must not register a new one while it runs.
    const PackageReceiverStarter &starter = packageReceiverStarter();
    return starter ? starter(owner) : nullptr;
}

void setNotifierFactory(NotifierFactory factory)
{
    notifierFactory() = std::move(factory);
}

Notifier *createNotifier(QObject *owner)
{
    const NotifierFactory &factory = notifierFactory();
    return factory ? factory(owner) : nullptr;
}

void setRunningPlanStopper(RunningPlanStopper stopper)
{
    runningPlanStopper() = std::move(stopper);
}

void stopRunningPlans()
{
    const RunningPlanStopper &stopper = runningPlanStopper();
    if (stopper)
        stopper();
}

void setEncoderCaptionDialogOpener(EncoderCaptionDialogOpener opener)
{
    encoderCaptionDialogOpener() = std::move(opener);
}

void openEncoderCaptionDialog(const QString &nodeAddress)
{
    const EncoderCaptionDialogOpener &opener = encoderCaptionDialogOpener();
    if (opener)
        opener(nodeAddress);
}

} // namespace AppHooks
