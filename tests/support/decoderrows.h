#pragma once

// Decoder nodes stored in dp_output_id, for the settings and matrix tests.
#include "db/outputtable.h"

#include <QString>

#include <cstdio>
#include <cstring>

inline int storeDecoder(const QString &ip, int id, const char *name, int sort)
{
    OutputNode node{};
    std::strncpy(node.ip, ip.toUtf8().constData(), sizeof node.ip - 1);
    std::strncpy(node.name, name, sizeof node.name - 1);
    node.id = id;
    node.dev_type = 2;
    node.dev_model = 51;
    node.sort = sort;
    return SQLiteDB::OutputTable().insertNode(node);
}

// A 1920 x 1080 decoder of model 53, on line, as the matrix tests bind it: id 100 + host,
// named "dec<host>", sorted by host.
inline int storeOutputDecoder(const QString &ip, int host)
{
    OutputNode node{};
    std::strncpy(node.ip, ip.toUtf8().constData(), sizeof node.ip - 1);
    std::snprintf(node.name, sizeof node.name, "dec%d", host);
    node.id = 100 + host;
    node.dev_model = 53;
    node.width = 1920;
    node.height = 1080;
    node.state = 1;
    node.sort = host;
    return SQLiteDB::OutputTable().insertNode(node);
}
