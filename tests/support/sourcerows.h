#pragma once

// Builds dp_source rows (DataQRM_Source_DevInfo) for tests: an encoder channel whose
// fields hold values of their own, except type and the 0/1 flags (b_bframe, b_audio,
// b_server), which are all 1; distinctSourceRow() gives those values of their own too.
#include "db/sourceinfo.h"

#include <QByteArray>
#include <cstring>

inline void setSourceText(char *field, std::size_t capacity, const QByteArray &text)
{
    std::memset(field, 0, capacity);
    std::strncpy(field, text.constData(), capacity - 1);
}

#define SET_SOURCE_TEXT(field, text) setSourceText(field, sizeof(field), text)

inline DataQRM_Source_DevInfo encoderChannelRow(const QByteArray &id, const QByteArray &name, const QByteArray &ip,
                                                qint64 sort = 1)
{
    DataQRM_Source_DevInfo row;
    std::memset(&row, 0, sizeof row);
    SET_SOURCE_TEXT(row.id, id);
    row.dev_id = 1001;
    SET_SOURCE_TEXT(row.name, name);
    row.type = 1;
    row.trans_type = 7;
    SET_SOURCE_TEXT(row.ip, ip);
    row.port = 9705;
    SET_SOURCE_TEXT(row.m_multicast_ip, "239.231.5.20");
    row.m_multicast_port = 1000;
    SET_SOURCE_TEXT(row.s_multicast_ip, "239.241.5.20");
    row.s_multicast_port = 2000;
    SET_SOURCE_TEXT(row.media_url, "tcp://" + ip + ":9705/channel=0");
    SET_SOURCE_TEXT(row.sub_media_url, "tcp://" + ip + ":9705/channel=1");
    row.width = 1920;
    row.height = 1080;
    row.sub_width = 640;
    row.sub_height = 360;
    row.encode_type = 5;
    row.fps = 60;
    row.b_bframe = 1;
    row.ref_frame = 2;
    row.b_audio = 1;
    row.audio_type = 3;
    row.audio_sample_rate = 48000;
    row.audio_frame_cnt = 1024;
    row.audio_width = 4;
    row.audio_mode = 6;
    row.group_id = 8;
    row.b_server = 1;
    SET_SOURCE_TEXT(row.server_ip, "127.0.0.9");
    row.sort = sort;
    return row;
}

// The same row with type and the flags moved to values of their own (the table stores
// them unchanged), so every column differs from every other and a swap shows.
inline DataQRM_Source_DevInfo distinctSourceRow(const QByteArray &id, const QByteArray &name, const QByteArray &ip,
                                                qint64 sort = 5000000000LL)
{
    DataQRM_Source_DevInfo row = encoderChannelRow(id, name, ip, sort);
    row.type = 14;
    row.b_bframe = 11;
    row.b_audio = 12;
    row.b_server = 13;
    return row;
}

// The record a wall window plays: id (also its name), main and sub resolution, main
// frame rate and stream flag; everything else zero.
inline SourceInfo windowSourceInfo(const char *id, int width, int height, int fps, int subWidth, int subHeight,
                                   int stream)
{
    SourceInfo s;
    std::memset(&s, 0, sizeof s);
    std::strncpy(s.id, id, sizeof s.id - 1);
    std::strncpy(s.name, id, sizeof s.name - 1);
    s.width = width;
    s.height = height;
    s.fps = fps;
    s.sub_width = subWidth;
    s.sub_height = subHeight;
    s.stream_type = stream;
    return s;
}
