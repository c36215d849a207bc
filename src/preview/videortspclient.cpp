/*
 * Passes the Camera kind to the base; run emits exitThread once decodeLoop returns.
 */
#include "preview/videortspclient.h"

VideoRtspClient::VideoRtspClient(QString url, int streamType, QString id)
    : VideoClientBase(Camera, url, streamType, id)
{
}

void VideoRtspClient::run()
{
    decodeLoop();
    emit exitThread();
}
