#pragma once

// SQL expressions that show one stored window or audio-state row as "a|b|c..." text, in
// the columns' order, for comparing whole rows of the wall and matrix tables.

inline const char *windowRowText()
{
    return "id || '|' || wall_id || '|' || user_id || '|' || left || '|' || top || '|' || width || '|' || height || '|' || "
           "input_id || '|' || level || '|' || source_id || '|' || source_type || '|' || media_url || '|' || "
           "sub_media_url || '|' || stream_type || '|' || has_audio || '|' || protocol || '|' || b_server || '|' || "
           "server_ip";
}

inline const char *audioRowText()
{
    return "wall_id || '|' || ip || '|' || win_id || '|' || volume || '|' || mute || '|' || delay || '|' || status || "
           "'|' || source_id || '|' || source_url || '|' || protocol || '|' || b_server || '|' || server_ip";
}
