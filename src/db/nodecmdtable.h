#pragma once

#include <string>
#include <vector>

// One row of dp_node_cmd: the two serial commands that switch a node's display on and off.
struct NodeCmdInfo
{
    int type;         // format of both commands: 1 plain text, otherwise hexadecimal byte text
    char ip[20];
    char on_cmd[256];
    char off_cmd[256];
};

namespace SQLiteDB {

// The display power commands per node.
class NodeCmdTable
{
public:
    NodeCmdTable();
    // Appends every row in table order: 0 at least one row; 8 none or preparation
    // failed; 1 without database.
    int getList(std::vector<NodeCmdInfo> *list);
    // Replaces the commands of the row's address: 0; 4 the insert failed (the old
    // commands stay); 1.
    int insertOne(const NodeCmdInfo &row);
    // 0; 5 the delete failed; 7 null or empty ip; 1.
    int deleteData(const char *ip);

private:
    std::string m_table;
    std::string m_key;
};

} // namespace SQLiteDB
