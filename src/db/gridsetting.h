#pragma once

// The split-mode record of a wall, an output or a saved layout; carried by value by the
// grid signals and stored by the grid table.
struct GridSettingData
{
    int id = 0;
    char name[128] = {};
    int standard = 0;
    int mode = 0;
    int row = 0;
    int col = 0;
    int tw = 0;
    int th = 0;
    int walltype = 0;
    int sort = 0;
};

// One text mark of a grid layout. Height is stored before width.
struct MarkInfo
{
    char text[128] = {};
    int font = 0;
    int x = 0;
    int y = 0;
    int h = 0;
    int w = 0;
    char fcolor[12] = {};
    char bcolor[12] = {};
    int opacity = 0;
};
