#pragma once

#include "base/calllog.h"
#include "db/sourceinfo.h"
#include "widgets/standinframe.h"

// The encoder input crop pop-up. For now a titled stand-in that records which encoder the page
// points it at; it asks the encoder nothing yet.
class SourceCropFrame : public StandInFrame
{
    Q_OBJECT
public:
    explicit SourceCropFrame(QWidget *parent = nullptr);

    // The encoder whose input is cropped (its id is recorded).
    void setSourceInfo(SourceInfo source);

    CallLog log;

signals:
    void signalExit();
};
