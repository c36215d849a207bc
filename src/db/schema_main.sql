-- Main database: the operator's installation (walls, matrices, nodes, sources, scenes, settings).
CREATE TABLE dp_sys_config (
    name   TEXT DEFAULT '',
    "key"  TEXT DEFAULT '',
    value  TEXT DEFAULT ''
);
