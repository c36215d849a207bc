#pragma once

#include <cstdint>

// Scenes and plans of walls and of matrices share these records.

// One scene: a saved layout of a wall (or matrix) under an id and a name.
struct SceneInfo
{
    std::int32_t id;
    char name[64];
    std::int32_t wall_id; // wall id, or matrix id for matrix scenes
};

// One window saved in a scene: the window's columns plus its scene.
struct SceneWindowInfo
{
    std::int32_t id; // window id
    std::int32_t wall_id; // wall id, or matrix id for matrix scenes
    std::int32_t scene_id;
    char ip[20]; // decoder output of a matrix window; empty for wall windows
    std::int32_t user_id; // always 0
    std::int32_t left;
    std::int32_t top;
    std::int32_t width;
    std::int32_t height;
    std::int32_t input_id;
    std::int32_t level;
    char source_id[40];
    std::int32_t source_type;
    char media_url[256];
    char sub_media_url[256];
    std::int32_t stream_type; // 0 main, 1 sub
    std::int32_t has_audio;
    std::int32_t protocol;
    std::int32_t b_server; // 1 when a stream server relays the stream
    char server_ip[20];
};

// One step of a plan: a scene and how long it stays.
struct PlanSceneInfo
{
    std::int32_t scene_id;
    std::int32_t time; // dwell time in seconds
    char name[64]; // the scene's name; empty once the scene is gone
};

// A plan holds at most this many steps.
constexpr int kPlanMaxScenes = 100;

// One plan: the scenes of a wall (or matrix) cycled in order.
struct PlanInfo
{
    std::int32_t id;
    char name[64];
    std::int32_t wall_id; // wall id, or matrix id for matrix plans
    std::int32_t scene_count; // valid entries of scenes, 0 to kPlanMaxScenes
    std::int32_t status; // 1 running, 0 stopped
    PlanSceneInfo scenes[kPlanMaxScenes];
};
