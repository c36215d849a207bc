// Creates an SQLite database file from one or more schema SQL files.
// Usage: gen_db <output.db> <schema.sql>...
// The output is written to a temporary name and renamed, so an interrupted build
// never leaves a half-made database behind.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

static bool readFile(const char *path, std::string &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: gen_db <output.db> <schema.sql>...\n");
        return 2;
    }
    const std::string target = argv[1];
    const std::string tmp = target + ".tmp";
    std::remove(tmp.c_str());

    sqlite3 *db = nullptr;
    if (sqlite3_open(tmp.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "gen_db: cannot create %s\n", tmp.c_str());
        sqlite3_close(db);
        return 1;
    }
    int rc = 0;
    for (int i = 2; i < argc && rc == 0; ++i) {
        std::string sql;
        if (!readFile(argv[i], sql)) {
            std::fprintf(stderr, "gen_db: cannot read %s\n", argv[i]);
            rc = 1;
            break;
        }
        char *err = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "gen_db: %s: %s\n", argv[i], err ? err : "?");
            sqlite3_free(err);
            rc = 1;
        }
    }
    sqlite3_close(db);
    if (rc != 0) {
        std::remove(tmp.c_str());
        return rc;
    }
    if (std::rename(tmp.c_str(), target.c_str()) != 0) {
        std::fprintf(stderr, "gen_db: cannot rename to %s\n", target.c_str());
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
