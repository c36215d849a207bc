#pragma once

#include <QMetaType>
#include <cstdint>

// The split-mode record of a wall, an output or a saved layout.
struct GridSettingData
{
    std::int32_t id; // the saved layout's id
    char name[128];
    std::int32_t standard;
    std::int32_t mode;
    std::int32_t row;
    std::int32_t col;
    std::int32_t tw;
    std::int32_t th;
    std::int32_t walltype;
    std::int32_t sort;
};

// One text mark of a grid layout.
struct MarkInfo
{
    char text[128];
    std::int32_t font;
    std::int32_t x;
    std::int32_t y;
    std::int32_t h; // height before width, as the page files give them
    std::int32_t w;
    char fcolor[12];
    char bcolor[12];
    std::int32_t opacity;
};

Q_DECLARE_METATYPE(GridSettingData)
Q_DECLARE_METATYPE(MarkInfo)
