/*
 * Runs the shared decode loop, then signals that it ended.
 */
#include "preview/videoclient.h"

VideoClient::VideoClient(QString ip, int streamType, QString id)
    : VideoClientBase(Device, ip, streamType, id)
{
}

void VideoClient::run()
{
    decodeLoop();
    emit exitThread();
}
