#include "settings/sourcecropframe.h"

#include <cstring>

SourceCropFrame::SourceCropFrame(QWidget *parent) : StandInFrame(tr("裁剪"), parent)
{
    connect(this, &StandInFrame::closeRequested, this, &SourceCropFrame::signalExit);
}

void SourceCropFrame::setSourceInfo(SourceInfo source)
{
    log.add("setSourceInfo", QString::fromUtf8(source.id, int(strnlen(source.id, sizeof source.id))));
}
