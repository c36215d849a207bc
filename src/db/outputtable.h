#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One decoder node of dp_output_id: one display output that walls and matrices bind by
// its address.
struct OutputNode
{
    char ip[20];
    char name[256];
    std::int32_t id; // device id from the node's discovery reply
    std::int32_t dev_type;
    std::int32_t dev_model;
    std::int32_t width;
    std::int32_t height;
    std::int32_t state;
    std::int32_t hz;
    char mac[32];
    std::int32_t sort; // position in the decoder list
    char version[128];
};

namespace SQLiteDB {

class Statement;

// The decoder nodes found on the network and kept.
class OutputTable
{
public:
    OutputTable();

    // Appends every node ordered by sort (mac is not read): 0 at least one; 8 none or
    // not prepared; 1 no database.
    int getTableList(std::vector<OutputNode> &out);
    // The first `limit` nodes of that order, appended: 0; 8 not prepared; 1 no database.
    int getFirstNodes(int limit, std::vector<OutputNode> &out);
    // Equal before and after only when no statement of this process wrote the nodes in
    // between (see tableWriteSerial).
    std::uint64_t writeSerial() const;
    // Fill id, ip, name, dev_type, dev_model, width, height, state and hz of the first
    // node with that address (or id) and leave the other fields: 0; 8 not found or not
    // prepared (out untouched); 1.
    int getOne(std::string ip, OutputNode &out);
    int getOneById(int id, OutputNode &out);
    // The largest sort: 0 for an empty table or a failed query; -1 no database.
    int getMaxSort();
    // Replaces the node: the rows with its address and the rows with its id go, then all
    // twelve columns are inserted. 0; 4 the insert failed (the old rows stay); 7 empty
    // ip; 1.
    int insertNode(const OutputNode &node);
    // 0; 5 the delete failed; 7 null ip; 1.
    int deleteNode(const char *ip);
    // Renames the node of that address when there is one: 0 (also for an unknown ip);
    // 6 the update failed; 7 null argument; 1.
    int updateNodeNameByIP(const char *ip, const char *name);
    // 0; 6 the update failed; 1.
    int updateSort(const char *ip, int sort);

private:
    using Binder = std::function<void(Statement &)>;
    int readOne(const char *function, const std::string &keyColumn, const Binder &bind, OutputNode &out);

    std::string m_table;
};

} // namespace SQLiteDB
