#include "settings/kvmpreviewframe.h"

#include <cstring>

KvmPreviewFrame::KvmPreviewFrame(QWidget *parent) : QWidget(parent)
{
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
