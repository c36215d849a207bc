#pragma once

#include <functional>

class QObject;
class QString;
class Notifier;

// Where a lower layer has to start or tell something that lives in a higher one, it
// calls a named hook here; the start-up sequence registers the real work before the
// lower layer needs it. Every such hook is listed in this one header.
namespace AppHooks {

// Creates the project-package receiver (TCP 8861), opens it and returns it; the
// returned object belongs to owner. GlobalData calls it once, from its constructor.
// Null when no receiver is registered or it could not be created.
using PackageReceiverStarter = std::function<QObject *(QObject *owner)>;
void setPackageReceiverStarter(PackageReceiverStarter starter);
QObject *startPackageReceiver(QObject *owner);

// Creates the toast notifier GlobalData owns; the notifier is a QObject child of owner.
// GlobalData calls it once, from its constructor. Null when none is registered.
using NotifierFactory = std::function<Notifier *(QObject *owner)>;
void setNotifierFactory(NotifierFactory factory);
Notifier *createNotifier(QObject *owner);

// Stops every running wall and matrix plan; called before the main database file is
// replaced. Does nothing when none is registered.
using RunningPlanStopper = std::function<void()>;
void setRunningPlanStopper(RunningPlanStopper stopper);
void stopRunningPlans();

// Opens the caption dialog of an encoder node (by its address) modally and destroys it
// when it closes; the wall window's font button calls it. Does nothing when none is
// registered.
using EncoderCaptionDialogOpener = std::function<void(const QString &nodeAddress)>;
void setEncoderCaptionDialogOpener(EncoderCaptionDialogOpener opener);
void openEncoderCaptionDialog(const QString &nodeAddress);

} // namespace AppHooks
