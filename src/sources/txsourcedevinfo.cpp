/*
 * Builds the full source record of one encoder from its address, device number and name alone;
 * nothing is read from the device or the database. The stream addresses come first, because the id
 * set at the end is hashed from the main one. In between, the two multicast groups are derived
 * from the address, the channel and the stream number.
 */
#include "sources/txsourcedevinfo.h"

#include "base/crypto.h"
#include "base/helpers.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kPreviewPort = 9705;

void groupText(unsigned group, char (&out)[20])
{
    std::snprintf(out, sizeof out, "%d.%d.%d.%d", int((group >> 24) & 0xFF), int((group >> 16) & 0xFF),
                  int((group >> 8) & 0xFF), int(group & 0xFF));
}

} // namespace

void fillTxSourceDevInfo(DataQRM_Source_DevInfo *row, const char *ip, int devId, const QString &name)
{
    if (!row)
        return;
    if (!ip)
        ip = "";
    const int channel = 0;
    // Fields not set below stay zero or empty text.
    std::memset(row, 0, sizeof *row);
    std::snprintf(row->media_url, sizeof row->media_url, "%s:%d/channel=%d/stream=0", ip, kPreviewPort, channel);
    std::snprintf(row->sub_media_url, sizeof row->sub_media_url, "%s:%d/channel=%d/stream=1", ip, kPreviewPort,
                  channel);

    if (name.isEmpty() || name == QLatin1String("N/A"))
        setTextField(row->name, QByteArray(ip));
    else
        setTextField(row->name, name.toUtf8());
    setTextField(row->ip, QByteArray(ip));
    row->dev_id = devId;
    row->type = 1;
    row->port = kPreviewPort;

    row->width = 1920;
    row->height = 1080;
    row->sub_width = 1280;
    row->sub_height = 720;
    row->encode_type = 0;
    row->fps = 60;
    row->b_bframe = 0;
    row->ref_frame = 1;
    row->b_audio = 1;
    row->audio_type = 0;
    row->audio_sample_rate = 48000;
    row->audio_frame_cnt = 480;
    row->audio_width = 1;
    row->audio_mode = 1;

    unsigned group = 0;
    int port = 0;
    makeTxMulticastAddr(ip, channel, 0, &group, &port);
    groupText(group, row->m_multicast_ip);
    row->m_multicast_port = port;
    std::printf("add %s mainCastIP:%s \n", ip, row->m_multicast_ip);
    makeTxMulticastAddr(ip, channel, 1, &group, &port);
    groupText(group, row->s_multicast_ip);
    row->s_multicast_port = port;
    std::printf("add %s subCastIP:%s \n", ip, row->s_multicast_ip);
    std::fflush(stdout);

    row->trans_type = 7;
    // Needs media_url filled. The name takes no part, so a renamed encoder keeps its id.
    setTextField(row->id, md5Hex(QString::fromUtf8(row->media_url)).toLatin1());
}
