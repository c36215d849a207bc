#include "settings/kvmpreviewframe.h"

#include <cstring>

KvmPreviewFrame::KvmPreviewFrame(QWidget *parent) : StandInFrame(tr("KVM"), parent)
{
    // It hides itself, then tells the page.
    connect(this, &StandInFrame::closeRequested, this, [this] {
        hide();
        emit signalHide();
    });
}

void KvmPreviewFrame::setStreamType(int streamType)
{
    log.add("setStreamType", streamType);
}

void KvmPreviewFrame::setSourceInfo(SourceInfo source)
{
    log.add("setSourceInfo", QString::fromUtf8(source.id, int(strnlen(source.id, sizeof source.id))));
}

void KvmPreviewFrame::startPreview()
{
    log.add("startPreview");
}
