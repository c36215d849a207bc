#pragma once

// The two records through which the rest of the system sees a source: SourceInfo, the
// runtime record passed by value in signals, and DataQRM_Source_DevInfo, the full row
// of dp_source that discovery builds and the source tree reads back.
#include <QMetaType>
#include <cstdint>

struct SourceInfo
{
    std::int32_t dev_id;
    char ip[20];
    char name[256];
    char id[40];
    std::int32_t type; // 1 encoder channel, 5 camera stream, 92 polling source
    std::int32_t width;
    std::int32_t height;
    std::int32_t sub_width;
    std::int32_t sub_height;
    std::int32_t fps;
    char media_url[256];
    char sub_media_url[256];
    std::int32_t stream_type; // not stored: 0 main, 1 sub; the views choose it
    std::int32_t b_audio;
    std::int32_t sort; // low 32 bits of the row's sort, kept by the source tree; the table readers leave it 0
    std::uint8_t b_server;
    char server_ip[20];
    std::int32_t time; // dwell time of a polling member, 0 otherwise
};

struct DataQRM_Source_DevInfo
{
    char id[128];
    std::int32_t dev_id;
    char name[64];
    std::uint16_t type;
    std::int32_t trans_type; // goes into the dp_user_source grant, not into dp_source
    char ip[20];
    std::int32_t port;
    char m_multicast_ip[20];
    std::int32_t m_multicast_port;
    char s_multicast_ip[20];
    std::int32_t s_multicast_port;
    char media_url[128];
    char sub_media_url[128];
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t sub_width;
    std::uint16_t sub_height;
    std::uint8_t encode_type;
    std::uint8_t fps;
    std::uint8_t b_bframe;
    std::uint8_t ref_frame;
    std::uint8_t b_audio;
    std::uint8_t audio_type;
    std::int32_t audio_sample_rate;
    std::int32_t audio_frame_cnt;
    std::uint8_t audio_width;
    std::uint8_t audio_mode;
    std::int32_t group_id;
    std::uint8_t b_server;
    char server_ip[20];
    std::int64_t sort;
};

Q_DECLARE_METATYPE(SourceInfo)
Q_DECLARE_METATYPE(DataQRM_Source_DevInfo)
