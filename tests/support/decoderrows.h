#pragma once

// A decoder node (model 51) stored in dp_output_id, for the settings tests.
#include "db/outputtable.h"

#include <QString>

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
