#pragma once

#include "db/gridsettingdata.h"
#include "db/matrixoutputtable.h"
#include "db/matrixtable.h"
#include "db/sceneinfo.h"
#include "db/walltable.h"
#include "db/windowinfo.h"

#include <cstring>
#include <initializer_list>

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

// A 2 x 2 wall of 1920 x 1080 screens (3840 x 2160 in all) split 2 x 2; the other
// fields 0, for the caller to set.
inline WallData wall2x2(int id, const char *name = "wall")
{
    WallData wall;
    std::memset(&wall, 0, sizeof wall);
    wall.id = id;
    std::strncpy(wall.name, name, sizeof wall.name - 1);
    wall.rows = 2;
    wall.cols = 2;
    wall.unitw = 1920;
    wall.unith = 1080;
    wall.ledw = 3840;
    wall.ledh = 2160;
    wall.grid_standard = 1;
    wall.grid_row = 2;
    wall.grid_col = 2;
    return wall;
}

// The largest wall the creation dialog makes: 20 x 20 screens of 3840 x 2160, split 20 x
// 20; the other fields as wall2x2 leaves them.
inline WallData largestDialogWall(int id, const char *name = "wall")
{
    WallData wall = wall2x2(id, name);
    wall.rows = wall.cols = 20;
    wall.unitw = 3840;
    wall.unith = 2160;
    wall.ledw = 20 * 3840;
    wall.ledh = 20 * 2160;
    wall.grid_row = wall.grid_col = 20;
    return wall;
}

// Creates wall `id` with no cells and its audio row (ip empty, volume 100): 0 when stored.
inline int addWall(int id)
{
    WallData wall;
    std::memset(&wall, 0, sizeof wall);
    wall.id = id;
    return SQLiteDB::WallTable().insertOne(&wall);
}

// Creates matrix `id` and binds the outputs to it, each with its audio row (no window,
// volume 100): 0 when all are stored.
inline int addMatrix(int id, std::initializer_list<const char *> outputs)
{
    MatrixInfo matrix;
    std::memset(&matrix, 0, sizeof matrix);
    matrix.id = id;
    std::strcpy(matrix.name, "matrix");
    if (int rc = SQLiteDB::MatrixTable().insertOne(matrix))
        return rc;
    for (const char *ip : outputs) {
        MatrixOutputInfo output;
        std::memset(&output, 0, sizeof output);
        output.wall_id = id;
        std::memcpy(output.ip, ip, strnlen(ip, sizeof output.ip - 1));
        if (int rc = SQLiteDB::MatrixOutputTable().bindOne(output))
            return rc;
    }
    return 0;
}

// A live window (or, as windowInfo<SceneWindowInfo>, a saved one with scene_id 0 and no
// ip) with every field set; stored, it reads as "<id>|<wallId>|<userId>|10|20|960|540|30|
// <level>|<sourceId>|2|rtsp://user:secret@10.0.0.5/main|rtsp://10.0.0.5/sub|1|1|3|1|10.0.0.9".
template <class Window = WindowInfo>
Window windowInfo(int id, int wallId, int level, const char *sourceId = "src-1", int userId = 0)
{
    Window w;
    std::memset(&w, 0, sizeof w);
    w.id = id;
    w.wall_id = wallId;
    w.user_id = userId;
    w.left = 10;
    w.top = 20;
    w.width = 960;
    w.height = 540;
    w.input_id = 30;
    w.level = level;
    std::memcpy(w.source_id, sourceId, strnlen(sourceId, sizeof w.source_id - 1));
    w.source_type = 2;
    std::strcpy(w.media_url, "rtsp://user:secret@10.0.0.5/main");
    std::strcpy(w.sub_media_url, "rtsp://10.0.0.5/sub");
    w.stream_type = 1;
    w.has_audio = 1;
    w.protocol = 3;
    w.b_server = 1;
    std::strcpy(w.server_ip, "10.0.0.9");
    return w;
}

// Window 1 of wall (or matrix) 2 with every other field different from windowInfo's, for
// the modify operations to pick their own from; ip names a matrix window's output.
inline WindowInfo changedWindowInfo(const char *ip = "")
{
    WindowInfo changed;
    std::memset(&changed, 0, sizeof changed);
    changed.id = 1;
    changed.wall_id = 2;
    changed.user_id = 5;
    changed.left = 1;
    changed.top = 2;
    changed.width = 3;
    changed.height = 4;
    changed.input_id = 31;
    changed.level = 7;
    std::strncpy(changed.ip, ip, sizeof changed.ip - 1);
    std::strcpy(changed.source_id, "src-9");
    changed.source_type = 5;
    std::strcpy(changed.media_url, "rtsp://b/main");
    std::strcpy(changed.sub_media_url, "rtsp://b/sub");
    changed.stream_type = 0;
    changed.has_audio = 0;
    changed.protocol = 4;
    changed.b_server = 0;
    std::strcpy(changed.server_ip, "10.0.0.10");
    return changed;
}

// An audio row with every field set; every value differs from a new wall's row.
inline AudioStateInfo audioStateInfo(int wallId, int sceneId = 9, const char *ip = "10.9.9.9")
{
    AudioStateInfo a;
    std::memset(&a, 0, sizeof a);
    a.wall_id = wallId;
    a.win_id = 4;
    a.volume = 35;
    a.mute = 1;
    a.delay = 120;
    a.scene_id = sceneId;
    a.wall_type = 1;
    a.status = 1;
    a.source_type = 3;
    std::strncpy(a.ip, ip, sizeof a.ip - 1);
    std::strcpy(a.source_id, "cam-4");
    std::strcpy(a.source_url, "rtsp://user:secret@10.0.0.4/main");
    a.protocol = 2;
    a.b_server = 1;
    std::strcpy(a.server_ip, "10.0.0.8");
    return a;
}

// A plan whose step i shows scene i + 1 for 10 * (i + 1) seconds; the first sceneCount
// steps count.
inline PlanInfo planInfo(int id, int wallId, const char *name, int sceneCount)
{
    PlanInfo p;
    std::memset(&p, 0, sizeof p);
    p.id = id;
    p.wall_id = wallId;
    std::strncpy(p.name, name, sizeof p.name - 1);
    p.scene_count = sceneCount;
    for (int i = 0; i < kPlanMaxScenes; ++i) {
        p.scenes[i].scene_id = i + 1;
        p.scenes[i].time = 10 * (i + 1);
    }
    return p;
}

// A custom split grid (standard 0, mode 3) of rows x cols cells, given in a reference size
// of tw x th, as the page's grid controls hand it to a view.
inline GridSettingData customGrid(int rows, int cols, int tw, int th)
{
    GridSettingData setting;
    std::memset(&setting, 0, sizeof setting);
    setting.standard = 0;
    setting.mode = 3;
    setting.row = rows;
    setting.col = cols;
    setting.tw = tw;
    setting.th = th;
    return setting;
}
