-- Main database: the operator's installation (walls, matrices, nodes, sources, scenes, settings).
-- Every column defaults to 0 or '' because several inserts name only some columns.
-- Keys only where the table's owner names one; the operations keep the rest unique.

-- Settings: one row per (name, "key"), kept unique by the writer.
CREATE TABLE dp_sys_config (
    name   TEXT DEFAULT '',
    "key"  TEXT DEFAULT '',
    value  TEXT DEFAULT ''
);

-- Users and grants.
CREATE TABLE dp_user (
    id              INTEGER DEFAULT 0,
    name            TEXT DEFAULT '',
    pwd             TEXT DEFAULT '',
    token           TEXT DEFAULT '',
    gen_time        TEXT DEFAULT '',
    login_time      TEXT,
    last_login_time TEXT,
    login_cnt       INTEGER DEFAULT 0
);
CREATE TABLE dp_user_wall (
    user_id INTEGER DEFAULT 0,
    wall_id INTEGER DEFAULT 0
);
CREATE TABLE dp_user_matrix (
    user_id INTEGER DEFAULT 0,
    wall_id INTEGER DEFAULT 0
);
CREATE TABLE dp_user_place (
    user_id  INTEGER DEFAULT 0,
    place_id INTEGER DEFAULT 0
);
CREATE TABLE dp_user_source (
    user_id     INTEGER DEFAULT 0,
    source_id   TEXT DEFAULT '',
    source_name TEXT DEFAULT '',
    trans_type  INTEGER DEFAULT 0
);
CREATE TABLE dp_user_sourcegroup (
    user_id  INTEGER DEFAULT 0,
    group_id INTEGER DEFAULT 0
);
CREATE TABLE dp_login_state (
    id INTEGER PRIMARY KEY
);

-- Walls.
CREATE TABLE dp_wall (
    id                INTEGER PRIMARY KEY,
    name              TEXT DEFAULT '',
    sort              INTEGER DEFAULT 0,
    screen_type       INTEGER DEFAULT 0,
    layout_split_mode INTEGER DEFAULT 0,
    rows              INTEGER DEFAULT 0,
    cols              INTEGER DEFAULT 0,
    unitw             INTEGER DEFAULT 0,
    unith             INTEGER DEFAULT 0,
    hz                INTEGER DEFAULT 0,
    timing            INTEGER DEFAULT 0,
    ledw              INTEGER DEFAULT 0,
    ledh              INTEGER DEFAULT 0,
    place_id          INTEGER DEFAULT 0,
    gen_time          INTEGER DEFAULT 0,
    grid_standard     INTEGER DEFAULT 0,
    grid_row          INTEGER DEFAULT 0,
    grid_col          INTEGER DEFAULT 0,
    grid_mode         INTEGER DEFAULT 0,
    grid_tw           INTEGER DEFAULT 0,
    grid_th           INTEGER DEFAULT 0,
    audio_mode        INTEGER DEFAULT 0,
    node_type         INTEGER DEFAULT 0,
    protocol          INTEGER DEFAULT 0,
    node_r_level      INTEGER DEFAULT 0,
    open_protocol     INTEGER DEFAULT 0,
    rotation          INTEGER DEFAULT 0,
    pic_mode          INTEGER DEFAULT 0,
    pic_path          TEXT DEFAULT '',
    client_pic_path   TEXT DEFAULT ''
);
CREATE TABLE dp_wall_window (
    id            INTEGER DEFAULT 0,
    wall_id       INTEGER DEFAULT 0,
    user_id       INTEGER DEFAULT 0,
    left          INTEGER DEFAULT 0,
    top           INTEGER DEFAULT 0,
    width         INTEGER DEFAULT 0,
    height        INTEGER DEFAULT 0,
    input_id      INTEGER DEFAULT 0,
    level         INTEGER DEFAULT 0,
    source_id     TEXT DEFAULT '',
    source_type   INTEGER DEFAULT 0,
    media_url     TEXT DEFAULT '',
    sub_media_url TEXT DEFAULT '',
    stream_type   INTEGER DEFAULT 0,
    has_audio     INTEGER DEFAULT 0,
    protocol      INTEGER DEFAULT 0,
    b_server      INTEGER DEFAULT 0,
    server_ip     TEXT DEFAULT ''
);
CREATE TABLE dp_wall_hide_window (
    id            INTEGER DEFAULT 0,
    wall_id       INTEGER DEFAULT 0,
    scene_id      INTEGER DEFAULT 0,
    user_id       INTEGER DEFAULT 0,
    left          INTEGER DEFAULT 0,
    top           INTEGER DEFAULT 0,
    width         INTEGER DEFAULT 0,
    height        INTEGER DEFAULT 0,
    input_id      INTEGER DEFAULT 0,
    level         INTEGER DEFAULT 0,
    source_id     TEXT DEFAULT '',
    source_type   INTEGER DEFAULT 0,
    media_url     TEXT DEFAULT '',
    sub_media_url TEXT DEFAULT '',
    stream_type   INTEGER DEFAULT 0,
    has_audio     INTEGER DEFAULT 0,
    protocol      INTEGER DEFAULT 0,
    b_server      INTEGER DEFAULT 0,
    server_ip     TEXT DEFAULT ''
);
CREATE TABLE dp_wall_hide_audiostate (
    wall_id    INTEGER DEFAULT 0,
    scene_id   INTEGER DEFAULT 0,
    ip         TEXT DEFAULT '',
    win_id     INTEGER DEFAULT 0,
    volume     INTEGER DEFAULT 0,
    mute       INTEGER DEFAULT 0,
    delay      INTEGER DEFAULT 0,
    status     INTEGER DEFAULT 0,
    source_id  TEXT DEFAULT '',
    source_url TEXT DEFAULT '',
    protocol   INTEGER DEFAULT 0,
    b_server   INTEGER DEFAULT 0,
    server_ip  TEXT DEFAULT ''
);
CREATE TABLE dp_wall_node (
    ip      TEXT DEFAULT '',
    wall_id INTEGER DEFAULT 0,
    row     INTEGER DEFAULT 0,
    col     INTEGER DEFAULT 0,
    width   INTEGER DEFAULT 0,
    height  INTEGER DEFAULT 0
);
CREATE TABLE dp_wall_audio_node (
    ip      TEXT DEFAULT '',
    wall_id INTEGER DEFAULT 0
);
CREATE TABLE dp_wall_grid (
    wall_id INTEGER DEFAULT 0,
    left    INTEGER DEFAULT 0,
    top     INTEGER DEFAULT 0,
    width   INTEGER DEFAULT 0,
    height  INTEGER DEFAULT 0
);
CREATE TABLE dp_wall_audiostate (
    wall_id    INTEGER DEFAULT 0,
    ip         TEXT DEFAULT '',
    win_id     INTEGER DEFAULT 0,
    volume     INTEGER DEFAULT 0,
    mute       INTEGER DEFAULT 0,
    delay      INTEGER DEFAULT 0,
    status     INTEGER DEFAULT 0,
    source_id  TEXT DEFAULT '',
    source_url TEXT DEFAULT '',
    protocol   INTEGER DEFAULT 0,
    b_server   INTEGER DEFAULT 0,
    server_ip  TEXT DEFAULT ''
);
CREATE TABLE dp_wall_scene (
    id      INTEGER DEFAULT 0,
    name    TEXT DEFAULT '',
    user_id INTEGER DEFAULT 0,
    wall_id INTEGER DEFAULT 0
);
CREATE TABLE dp_wall_scene_window (
    id            INTEGER DEFAULT 0,
    wall_id       INTEGER DEFAULT 0,
    scene_id      INTEGER DEFAULT 0,
    user_id       INTEGER DEFAULT 0,
    left          INTEGER DEFAULT 0,
    top           INTEGER DEFAULT 0,
    width         INTEGER DEFAULT 0,
    height        INTEGER DEFAULT 0,
    input_id      INTEGER DEFAULT 0,
    level         INTEGER DEFAULT 0,
    source_id     TEXT DEFAULT '',
    source_type   INTEGER DEFAULT 0,
    media_url     TEXT DEFAULT '',
    sub_media_url TEXT DEFAULT '',
    stream_type   INTEGER DEFAULT 0,
    has_audio     INTEGER DEFAULT 0,
    protocol      INTEGER DEFAULT 0,
    b_server      INTEGER DEFAULT 0,
    server_ip     TEXT DEFAULT ''
);
CREATE TABLE dp_wall_scene_audiostate (
    wall_id    INTEGER DEFAULT 0,
    scene_id   INTEGER DEFAULT 0,
    ip         TEXT DEFAULT '',
    win_id     INTEGER DEFAULT 0,
    volume     INTEGER DEFAULT 0,
    mute       INTEGER DEFAULT 0,
    delay      INTEGER DEFAULT 0,
    status     INTEGER DEFAULT 0,
    source_id  TEXT DEFAULT '',
    source_url TEXT DEFAULT '',
    protocol   INTEGER DEFAULT 0,
    b_server   INTEGER DEFAULT 0,
    server_ip  TEXT DEFAULT ''
);
CREATE TABLE dp_wall_plan (
    id      INTEGER DEFAULT 0,
    name    TEXT DEFAULT '',
    user_id INTEGER DEFAULT 0,
    wall_id INTEGER DEFAULT 0,
    status  INTEGER DEFAULT 0
);
CREATE TABLE dp_wall_plan_scene (
    wall_id  INTEGER DEFAULT 0,
    plan_id  INTEGER DEFAULT 0,
    scene_id INTEGER DEFAULT 0,
    time     INTEGER DEFAULT 0
);
CREATE TABLE dp_wall_osd (
    id         INTEGER DEFAULT 0,
    wall_id    INTEGER DEFAULT 0,
    content    TEXT DEFAULT '',
    x          INTEGER DEFAULT 0,
    y          INTEGER DEFAULT 0,
    font_size  INTEGER DEFAULT 0,
    font_id    INTEGER DEFAULT 0,
    color      TEXT DEFAULT '',
    bg_color   TEXT DEFAULT '',
    action     INTEGER DEFAULT 0,
    direction  INTEGER DEFAULT 0,
    status     INTEGER DEFAULT 0,
    speed      INTEGER DEFAULT 0,
    width      INTEGER DEFAULT 0,
    height     INTEGER DEFAULT 0,
    opacity    INTEGER DEFAULT 0
);
CREATE TABLE dp_wall_osd_mark (
    id INTEGER PRIMARY KEY
);
CREATE TABLE dp_wallpic (
    id      INTEGER PRIMARY KEY,
    wall_id INTEGER DEFAULT 0
);
CREATE TABLE dp_wall_layout (
    id INTEGER PRIMARY KEY
);
CREATE TABLE dp_wall_layout_window (
    id            INTEGER PRIMARY KEY,
    wall_id       INTEGER DEFAULT 0,
    source_id     TEXT DEFAULT '',
    media_url     TEXT DEFAULT '',
    sub_media_url TEXT DEFAULT ''
);
CREATE TABLE dp_wall_layout_audiostate (
    id         INTEGER PRIMARY KEY,
    wall_id    INTEGER DEFAULT 0,
    ip         TEXT DEFAULT '',
    win_id     INTEGER DEFAULT 0,
    volume     INTEGER DEFAULT 0,
    mute       INTEGER DEFAULT 0,
    delay      INTEGER DEFAULT 0,
    status     INTEGER DEFAULT 0,
    source_id  TEXT DEFAULT '',
    source_url TEXT DEFAULT ''
);
CREATE TABLE dp_wall_window_plan (
    id            INTEGER PRIMARY KEY,
    source_id     TEXT DEFAULT '',
    media_url     TEXT DEFAULT '',
    sub_media_url TEXT DEFAULT ''
);
CREATE TABLE dp_wall_scene_window_plan (
    id            INTEGER PRIMARY KEY,
    source_id     TEXT DEFAULT '',
    media_url     TEXT DEFAULT '',
    sub_media_url TEXT DEFAULT ''
);

-- Matrices: wall_id holds the matrix id, ip the address of the decoder output.
CREATE TABLE dp_matrix (
    id         INTEGER PRIMARY KEY,
    name       TEXT DEFAULT '',
    sort       INTEGER DEFAULT 0,
    place_id   INTEGER DEFAULT 0,
    row        INTEGER DEFAULT 0,
    col        INTEGER DEFAULT 0,
    audio_mode INTEGER DEFAULT 0,
    protocol   INTEGER DEFAULT 0
);
CREATE TABLE dp_matrix_outputs (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    wall_id         INTEGER DEFAULT 0,
    ip              TEXT DEFAULT '',
    channel         INTEGER DEFAULT 0,
    sort            INTEGER DEFAULT 0,
    grid_mode_name  TEXT DEFAULT '',
    grid_standard   INTEGER DEFAULT 0,
    grid_row        INTEGER DEFAULT 0,
    grid_col        INTEGER DEFAULT 0,
    grid_mode       INTEGER DEFAULT 0,
    grid_tw         INTEGER DEFAULT 0,
    grid_th         INTEGER DEFAULT 0,
    audio_mode      INTEGER DEFAULT 0,
    protocol        INTEGER DEFAULT 0,
    open_protocol   INTEGER DEFAULT 0,
    rotation        INTEGER DEFAULT 0,
    pic_path        TEXT DEFAULT '',
    client_pic_path TEXT DEFAULT ''
);
CREATE TABLE dp_matrix_outputs_grid (
    wall_id INTEGER DEFAULT 0,
    ip      TEXT DEFAULT '',
    channel INTEGER DEFAULT 0,
    left    INTEGER DEFAULT 0,
    top     INTEGER DEFAULT 0,
    width   INTEGER DEFAULT 0,
    height  INTEGER DEFAULT 0
);
CREATE TABLE dp_matrix_window (
    id            INTEGER DEFAULT 0,
    wall_id       INTEGER DEFAULT 0,
    ip            TEXT DEFAULT '',
    left          INTEGER DEFAULT 0,
    top           INTEGER DEFAULT 0,
    width         INTEGER DEFAULT 0,
    height        INTEGER DEFAULT 0,
    input_id      INTEGER DEFAULT 0,
    level         INTEGER DEFAULT 0,
    user_id       INTEGER DEFAULT 0,
    source_id     TEXT DEFAULT '',
    source_type   INTEGER DEFAULT 0,
    media_url     TEXT DEFAULT '',
    sub_media_url TEXT DEFAULT '',
    stream_type   INTEGER DEFAULT 0,
    has_audio     INTEGER DEFAULT 0,
    protocol      INTEGER DEFAULT 0,
    b_server      INTEGER DEFAULT 0,
    server_ip     TEXT DEFAULT ''
);
CREATE TABLE dp_matrix_hide_window (
    id            INTEGER DEFAULT 0,
    wall_id       INTEGER DEFAULT 0,
    scene_id      INTEGER DEFAULT 0,
    ip            TEXT DEFAULT '',
    left          INTEGER DEFAULT 0,
    top           INTEGER DEFAULT 0,
    width         INTEGER DEFAULT 0,
    height        INTEGER DEFAULT 0,
    input_id      INTEGER DEFAULT 0,
    level         INTEGER DEFAULT 0,
    user_id       INTEGER DEFAULT 0,
    source_id     TEXT DEFAULT '',
    source_type   INTEGER DEFAULT 0,
    media_url     TEXT DEFAULT '',
    sub_media_url TEXT DEFAULT '',
    stream_type   INTEGER DEFAULT 0,
    has_audio     INTEGER DEFAULT 0,
    protocol      INTEGER DEFAULT 0,
    b_server      INTEGER DEFAULT 0,
    server_ip     TEXT DEFAULT ''
);
CREATE TABLE dp_matrix_hide_audiostate (
    wall_id    INTEGER DEFAULT 0,
    scene_id   INTEGER DEFAULT 0,
    ip         TEXT DEFAULT '',
    win_id     INTEGER DEFAULT 0,
    volume     INTEGER DEFAULT 0,
    mute       INTEGER DEFAULT 0,
    delay      INTEGER DEFAULT 0,
    status     INTEGER DEFAULT 0,
    source_id  TEXT DEFAULT '',
    source_url TEXT DEFAULT '',
    protocol   INTEGER DEFAULT 0,
    b_server   INTEGER DEFAULT 0,
    server_ip  TEXT DEFAULT ''
);
CREATE TABLE dp_matrix_audiostate (
    wall_id    INTEGER DEFAULT 0,
    ip         TEXT DEFAULT '',
    win_id     INTEGER DEFAULT 0,
    volume     INTEGER DEFAULT 0,
    mute       INTEGER DEFAULT 0,
    delay      INTEGER DEFAULT 0,
    status     INTEGER DEFAULT 0,
    source_id  TEXT DEFAULT '',
    source_url TEXT DEFAULT '',
    protocol   INTEGER DEFAULT 0,
    b_server   INTEGER DEFAULT 0,
    server_ip  TEXT DEFAULT ''
);
CREATE TABLE dp_matrix_scene (
    id      INTEGER DEFAULT 0,
    name    TEXT DEFAULT '',
    user_id INTEGER DEFAULT 0,
    wall_id INTEGER DEFAULT 0
);
CREATE TABLE dp_matrix_scene_window (
    id            INTEGER DEFAULT 0,
    wall_id       INTEGER DEFAULT 0,
    scene_id      INTEGER DEFAULT 0,
    ip            TEXT DEFAULT '',
    left          INTEGER DEFAULT 0,
    top           INTEGER DEFAULT 0,
    width         INTEGER DEFAULT 0,
    height        INTEGER DEFAULT 0,
    input_id      INTEGER DEFAULT 0,
    level         INTEGER DEFAULT 0,
    user_id       INTEGER DEFAULT 0,
    source_id     TEXT DEFAULT '',
    source_type   INTEGER DEFAULT 0,
    media_url     TEXT DEFAULT '',
    sub_media_url TEXT DEFAULT '',
    stream_type   INTEGER DEFAULT 0,
    has_audio     INTEGER DEFAULT 0,
    protocol      INTEGER DEFAULT 0,
    b_server      INTEGER DEFAULT 0,
    server_ip     TEXT DEFAULT ''
);
CREATE TABLE dp_matrix_scene_audiostate (
    wall_id    INTEGER DEFAULT 0,
    scene_id   INTEGER DEFAULT 0,
    ip         TEXT DEFAULT '',
    win_id     INTEGER DEFAULT 0,
    volume     INTEGER DEFAULT 0,
    mute       INTEGER DEFAULT 0,
    delay      INTEGER DEFAULT 0,
    status     INTEGER DEFAULT 0,
    source_id  TEXT DEFAULT '',
    source_url TEXT DEFAULT '',
    protocol   INTEGER DEFAULT 0,
    b_server   INTEGER DEFAULT 0,
    server_ip  TEXT DEFAULT ''
);
CREATE TABLE dp_matrix_plan (
    id      INTEGER DEFAULT 0,
    name    TEXT DEFAULT '',
    user_id INTEGER DEFAULT 0,
    wall_id INTEGER DEFAULT 0,
    status  INTEGER DEFAULT 0
);
CREATE TABLE dp_matrix_plan_scene (
    wall_id  INTEGER DEFAULT 0,
    plan_id  INTEGER DEFAULT 0,
    scene_id INTEGER DEFAULT 0,
    time     INTEGER DEFAULT 0
);
CREATE TABLE dp_matrix_output_osd (
    id         INTEGER DEFAULT 0,
    wall_id    INTEGER DEFAULT 0,
    content    TEXT DEFAULT '',
    x          INTEGER DEFAULT 0,
    y          INTEGER DEFAULT 0,
    font_size  INTEGER DEFAULT 0,
    font_id    INTEGER DEFAULT 0,
    color      TEXT DEFAULT '',
    bg_color   TEXT DEFAULT '',
    action     INTEGER DEFAULT 0,
    direction  INTEGER DEFAULT 0,
    status     INTEGER DEFAULT 0,
    speed      INTEGER DEFAULT 0,
    width      INTEGER DEFAULT 0,
    height     INTEGER DEFAULT 0,
    opacity    INTEGER DEFAULT 0,
    ip         TEXT DEFAULT ''
);
CREATE TABLE dp_matrix_output_osd_mark (
    id INTEGER PRIMARY KEY,
    ip TEXT DEFAULT ''
);
CREATE TABLE dp_matrixpic (
    id INTEGER PRIMARY KEY,
    ip TEXT DEFAULT ''
);
CREATE TABLE dp_matrix_layout (
    id INTEGER PRIMARY KEY
);
CREATE TABLE dp_matrix_layout_window (
    id            INTEGER PRIMARY KEY,
    wall_id       INTEGER DEFAULT 0,
    ip            TEXT DEFAULT '',
    source_id     TEXT DEFAULT '',
    media_url     TEXT DEFAULT '',
    sub_media_url TEXT DEFAULT ''
);
CREATE TABLE dp_matrix_layout_audiostate (
    id         INTEGER PRIMARY KEY,
    wall_id    INTEGER DEFAULT 0,
    ip         TEXT DEFAULT '',
    source_id  TEXT DEFAULT '',
    source_url TEXT DEFAULT ''
);
CREATE TABLE dp_matrix_window_plan (
    id            INTEGER PRIMARY KEY,
    ip            TEXT DEFAULT '',
    source_id     TEXT DEFAULT '',
    media_url     TEXT DEFAULT '',
    sub_media_url TEXT DEFAULT ''
);
CREATE TABLE dp_matrix_scene_window_plan (
    id            INTEGER PRIMARY KEY,
    ip            TEXT DEFAULT '',
    source_id     TEXT DEFAULT '',
    media_url     TEXT DEFAULT '',
    sub_media_url TEXT DEFAULT ''
);

-- Sources. sort is a 64-bit value.
CREATE TABLE dp_source (
    id                TEXT PRIMARY KEY DEFAULT '',
    dev_id            INTEGER DEFAULT 0,
    name              TEXT DEFAULT '',
    type              INTEGER DEFAULT 0,
    ip                TEXT DEFAULT '',
    port              INTEGER DEFAULT 0,
    m_multicast_ip    TEXT DEFAULT '',
    m_multicast_port  INTEGER DEFAULT 0,
    s_multicast_ip    TEXT DEFAULT '',
    s_multicast_port  INTEGER DEFAULT 0,
    media_url         TEXT DEFAULT '',
    sub_media_url     TEXT DEFAULT '',
    width             INTEGER DEFAULT 0,
    height            INTEGER DEFAULT 0,
    sub_width         INTEGER DEFAULT 0,
    sub_height        INTEGER DEFAULT 0,
    encode_type       INTEGER DEFAULT 0,
    fps               INTEGER DEFAULT 0,
    b_bframe          INTEGER DEFAULT 0,
    ref_frame         INTEGER DEFAULT 0,
    b_audio           INTEGER DEFAULT 0,
    audio_type        INTEGER DEFAULT 0,
    audio_width       INTEGER DEFAULT 0,
    audio_mode        INTEGER DEFAULT 0,
    audio_sample_rate INTEGER DEFAULT 0,
    audio_frame_cnt   INTEGER DEFAULT 0,
    gen_time          TEXT DEFAULT '',
    group_id          INTEGER DEFAULT 0,
    sort              INTEGER DEFAULT 0,
    b_server          INTEGER DEFAULT 0,
    server_ip         TEXT DEFAULT ''
);
CREATE TABLE dp_source_extension (
    id        TEXT PRIMARY KEY DEFAULT '',
    rel_pos_x INTEGER DEFAULT 0,
    rel_pos_y INTEGER DEFAULT 0
);
CREATE TABLE dp_source_ipc_extension (
    id        TEXT PRIMARY KEY DEFAULT '',
    web_svc   TEXT DEFAULT '',
    media_svc TEXT DEFAULT '',
    ptz_url   TEXT DEFAULT '',
    image_url TEXT DEFAULT ''
);
CREATE TABLE dp_sourcegroup (
    id        INTEGER PRIMARY KEY,
    name      TEXT DEFAULT '',
    parent_id INTEGER DEFAULT 0,
    sort      INTEGER DEFAULT 0,
    gen_time  INTEGER DEFAULT 0
);
CREATE TABLE dp_source_plan (
    source_id     TEXT DEFAULT '',
    sub_source_id TEXT DEFAULT '',
    time          INTEGER DEFAULT 0,
    sort          INTEGER DEFAULT 0
);

-- Places.
CREATE TABLE dp_place (
    id          INTEGER PRIMARY KEY,
    name        TEXT DEFAULT '',
    sort        INTEGER DEFAULT 0,
    gen_time    INTEGER DEFAULT 0,
    update_time INTEGER DEFAULT 0
);
CREATE TABLE dp_place_source (
    id        INTEGER PRIMARY KEY,
    source_id TEXT DEFAULT ''
);

-- Nodes and their display power commands.
CREATE TABLE dp_output_id (
    id        INTEGER DEFAULT 0,
    ip        TEXT DEFAULT '',
    name      TEXT DEFAULT '',
    dev_type  INTEGER DEFAULT 0,
    dev_model INTEGER DEFAULT 0,
    width     INTEGER DEFAULT 0,
    height    INTEGER DEFAULT 0,
    state     INTEGER DEFAULT 0,
    hz        INTEGER DEFAULT 0,
    mac       TEXT DEFAULT '',
    sort      INTEGER DEFAULT 0,
    version   TEXT DEFAULT ''
);
CREATE TABLE dp_input_id (
    id        INTEGER DEFAULT 0,
    ip        TEXT DEFAULT '',
    name      TEXT DEFAULT '',
    dev_type  INTEGER DEFAULT 0,
    dev_model INTEGER DEFAULT 0,
    mac       TEXT DEFAULT '',
    version   TEXT DEFAULT ''
);
CREATE TABLE dp_node_cmd (
    ip      TEXT PRIMARY KEY DEFAULT '',
    on_cmd  TEXT DEFAULT '',
    off_cmd TEXT DEFAULT '',
    type    INTEGER DEFAULT 0
);

-- Saved grid layouts.
CREATE TABLE dp_grid (
    id            INTEGER PRIMARY KEY,
    name          TEXT DEFAULT '',
    grid_standard INTEGER DEFAULT 0,
    grid_mode     INTEGER DEFAULT 0,
    grid_row      INTEGER DEFAULT 0,
    grid_col      INTEGER DEFAULT 0,
    grid_tw       INTEGER DEFAULT 0,
    grid_th       INTEGER DEFAULT 0,
    sort          INTEGER DEFAULT 0,
    wall_type     INTEGER DEFAULT 0
);
CREATE TABLE dp_grid_layout (
    grid_id INTEGER DEFAULT 0,
    left    INTEGER DEFAULT 0,
    top     INTEGER DEFAULT 0,
    width   INTEGER DEFAULT 0,
    height  INTEGER DEFAULT 0
);
CREATE TABLE dp_grid_mark (
    grid_id INTEGER DEFAULT 0,
    left    INTEGER DEFAULT 0,
    top     INTEGER DEFAULT 0,
    width   INTEGER DEFAULT 0,
    height  INTEGER DEFAULT 0,
    text    TEXT DEFAULT '',
    font    INTEGER DEFAULT 0,
    fcolor  TEXT DEFAULT '',
    bcolor  TEXT DEFAULT '',
    opacity INTEGER DEFAULT 0
);

CREATE TABLE dp_thirdparty_data (
    id INTEGER PRIMARY KEY
);

-- Lookups. Each reader that takes the rows of one wall, matrix, node, source or user, or
-- the first rows in a list's order, finds them through one of these, so what it costs
-- follows what it takes, not how many rows the table holds. A file without them (from an
-- older client) gets them where it is opened first: at start, or before it replaces ours.
CREATE INDEX dp_wall_order ON dp_wall (sort, id);
CREATE INDEX dp_wall_window_wall ON dp_wall_window (wall_id, level);
CREATE INDEX dp_wall_window_id ON dp_wall_window (wall_id, id);
CREATE INDEX dp_wall_window_source ON dp_wall_window (source_id);
CREATE INDEX dp_wall_hide_window_wall ON dp_wall_hide_window (wall_id);
CREATE INDEX dp_wall_node_wall ON dp_wall_node (wall_id);
CREATE INDEX dp_wall_audio_node_wall ON dp_wall_audio_node (wall_id);
CREATE INDEX dp_wall_grid_wall ON dp_wall_grid (wall_id);
CREATE INDEX dp_wall_audiostate_wall ON dp_wall_audiostate (wall_id);
CREATE INDEX dp_wall_scene_wall ON dp_wall_scene (wall_id, id);
CREATE INDEX dp_wall_scene_window_scene ON dp_wall_scene_window (wall_id, scene_id, level);
CREATE INDEX dp_wall_scene_audiostate_scene ON dp_wall_scene_audiostate (wall_id, scene_id);
CREATE INDEX dp_wall_plan_wall ON dp_wall_plan (wall_id, name, id);
CREATE INDEX dp_wall_plan_state ON dp_wall_plan (wall_id, status, name, id);
CREATE INDEX dp_wall_plan_scene_plan ON dp_wall_plan_scene (wall_id, plan_id);
CREATE INDEX dp_matrix_outputs_wall ON dp_matrix_outputs (wall_id);
CREATE INDEX dp_matrix_outputs_grid_output ON dp_matrix_outputs_grid (wall_id, ip, channel);
CREATE INDEX dp_matrix_window_wall ON dp_matrix_window (wall_id, level);
CREATE INDEX dp_matrix_window_output ON dp_matrix_window (wall_id, ip, level);
CREATE INDEX dp_matrix_window_id ON dp_matrix_window (wall_id, ip, id);
CREATE INDEX dp_matrix_window_source ON dp_matrix_window (source_id);
CREATE INDEX dp_matrix_hide_window_wall ON dp_matrix_hide_window (wall_id);
CREATE INDEX dp_matrix_audiostate_wall ON dp_matrix_audiostate (wall_id);
CREATE INDEX dp_matrix_scene_wall ON dp_matrix_scene (wall_id, id);
CREATE INDEX dp_matrix_scene_window_scene ON dp_matrix_scene_window (wall_id, scene_id, level);
CREATE INDEX dp_matrix_scene_audiostate_scene ON dp_matrix_scene_audiostate (wall_id, scene_id);
CREATE INDEX dp_matrix_plan_wall ON dp_matrix_plan (wall_id, name, id);
CREATE INDEX dp_matrix_plan_state ON dp_matrix_plan (wall_id, status, name, id);
CREATE INDEX dp_matrix_plan_scene_plan ON dp_matrix_plan_scene (wall_id, plan_id);
CREATE INDEX dp_sys_config_key ON dp_sys_config (name, "key");
CREATE INDEX dp_user_name ON dp_user (name);
CREATE INDEX dp_user_wall_wall ON dp_user_wall (wall_id);
CREATE INDEX dp_user_matrix_wall ON dp_user_matrix (wall_id);
CREATE INDEX dp_user_source_user ON dp_user_source (user_id, source_id);
CREATE INDEX dp_user_sourcegroup_user ON dp_user_sourcegroup (user_id, group_id);
CREATE INDEX dp_source_order ON dp_source (sort, name);
CREATE INDEX dp_source_group ON dp_source (group_id, sort, name);
CREATE INDEX dp_source_type ON dp_source (type);
CREATE INDEX dp_source_ip ON dp_source (ip);
CREATE INDEX dp_sourcegroup_parent ON dp_sourcegroup (parent_id);
CREATE INDEX dp_source_plan_source ON dp_source_plan (source_id, sort);
CREATE INDEX dp_output_id_ip ON dp_output_id (ip);
CREATE INDEX dp_output_id_order ON dp_output_id (sort);
CREATE INDEX dp_input_id_ip ON dp_input_id (ip);
