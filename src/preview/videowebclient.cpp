/*
 * Passes the Relayed kind to the base; run emits exitThread once decodeLoop returns.
 */
#include "preview/videowebclient.h"

VideoWebClient::VideoWebClient(QString url, int streamType, QString id)
    : VideoClientBase(Relayed, url, streamType, id)
{
}

void VideoWebClient::run()
{
    decodeLoop();
    emit exitThread();
}
