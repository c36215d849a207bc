#pragma once

#include "preview/videoclientbase.h"

// Stream client of a stream relayed by the stream server over WebSocket.
class VideoWebClient : public VideoClientBase
{
    Q_OBJECT
public:
    VideoWebClient(QString url, int streamType, QString id);

protected:
    void run() override;
};
