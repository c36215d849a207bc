-- Log database: the operation log only.
CREATE TABLE dp_op_log (
    id       INTEGER DEFAULT 0,
    userid   INTEGER DEFAULT 0,
    type     INTEGER DEFAULT 0,
    action   TEXT DEFAULT '',
    gen_time TEXT DEFAULT ''
);
