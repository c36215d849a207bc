#pragma once

#include "preview/videoclientbase.h"

// Stream client of a device stream over TCP 9705 from an encoder.
class VideoClient : public VideoClientBase
{
    Q_OBJECT
public:
    VideoClient(QString ip, int streamType, QString id);

protected:
    void run() override;
};
