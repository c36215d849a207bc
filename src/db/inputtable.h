#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One encoder node of dp_input_id; its channels are the encoder sources of dp_source.
struct InputNodeInfo
{
    char ip[20];
    char name[256];
    std::int32_t id; // device id from the node's discovery reply
    std::int32_t dev_type;
    std::int32_t dev_model;
    char mac[32];
    char version[128];
};

namespace SQLiteDB {

// The encoder nodes found on the network and kept.
class InputTable
{
public:
    InputTable();

    // Appends every node once per source of its address (with that source's name), or
    // once with an empty name when it has none, ordered by the source's sort (a node
    // without source first): 0 at least one row; 8 none or not prepared; 1 no database.
    // With a limit, the first `limit` of those rows.
    int getSourceTableList(std::vector<InputNodeInfo> &out, int limit = -1);
    // Replaces the node of that address: 0; 4 the insert failed (the old row stays); 1.
    int inserNode(const InputNodeInfo &node);
    // 0; 5 the delete failed; 7 null ip; 1.
    int deleteNode(const char *ip);

private:
    std::string m_table;
    std::string m_sourceTable;
    std::string m_key;
};

} // namespace SQLiteDB
