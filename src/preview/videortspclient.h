#pragma once

#include "preview/videoclientbase.h"

// Stream client of a camera stream over RTSP or RTMP.
class VideoRtspClient : public VideoClientBase
{
    Q_OBJECT
public:
    VideoRtspClient(QString url, int streamType, QString id);

protected:
    void run() override;
};
