#pragma once

#include "base/calllog.h"
#include "db/sourceinfo.h"
#include "widgets/standinframe.h"

// The KVM window, also the page's source preview. For now a titled stand-in that records what
// the page asks of it; it shows no live picture and sends no input yet.
class KvmPreviewFrame : public StandInFrame
{
    Q_OBJECT
public:
    explicit KvmPreviewFrame(QWidget *parent = nullptr);

    // The stream type its preview registers with.
    void setStreamType(int streamType);
    // The controlled encoder (its id is recorded).
    void setSourceInfo(SourceInfo source);
    void startPreview();

    CallLog log;

signals:
    // The window hid itself.
    void signalHide();
};
