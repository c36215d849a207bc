#include "settings/sourcecropframe.h"

#include <cstring>

SourceCropFrame::SourceCropFrame(QWidget *parent) : QWidget(parent)
{
}

void SourceCropFrame::setSourceInfo(SourceInfo source)
{
    log.add("setSourceInfo", QString::fromUtf8(source.id, int(strnlen(source.id, sizeof source.id))));
}
