#pragma once

#include <cstdint>

// One subtitle of a wall (dp_wall_osd) or one caption of a matrix output
// (dp_matrix_output_osd); ip is only stored for matrix outputs.
struct OSDInfo
{
    std::int32_t id;
    std::int32_t wall_id;
    std::int32_t x;
    std::int32_t y;
    std::int32_t font_size;
    std::int32_t width;
    std::int32_t height;
    std::int32_t font_id;
    std::int32_t opacity;
    std::int32_t action;
    std::int32_t direction;
    std::int32_t speed;
    std::int32_t status;
    char content[256];
    char color[12];
    char bg_color[12];
    char ip[20];
};
