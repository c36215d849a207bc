#include "db/inputtable.h"

#include "db/dboperation.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <sqlite3.h>

namespace SQLiteDB {

InputTable::InputTable() : m_table("dp_input_id"), m_sourceTable("dp_source"), m_key("id")
{
}

int InputTable::getSourceTableList(std::vector<InputNodeInfo> &out, int limit)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // Read so that what it costs follows the rows it gives: the first nodes in table order,
    // one per address; then the sources at those addresses through the address index, at
    // most as many; the channels are paired and ordered here. For a table of no more rows
    // than the limit this is the whole list.
    const std::string nodesSql = "SELECT n.id AS id, n.ip AS ip, n.dev_type AS dev_type, n.dev_model AS dev_model,"
                                 " n.mac AS mac, n.version AS version FROM " + quoted(m_table) +
                                 " AS n ORDER BY n.rowid LIMIT ?";
    Statement nodes(op.db(), nodesSql);
    Statement sources(op.db(), "SELECT s.ip AS ip, s.name AS name, s.sort AS sort, s.rowid AS r FROM " + quoted(m_sourceTable) +
                                   " AS s WHERE s.ip IN (SELECT ip FROM (" + nodesSql + ")) LIMIT ?");
    if (!nodes.isPrepared() || !sources.isPrepared()) {
        DB_REPORT_PREPARE(nodes.isPrepared() ? sources : nodes);
        return 8;
    }
    struct Channel
    {
        std::size_t node;  // its place in table order
        bool withSource;
        std::int64_t sort; // the source's
        std::int64_t source; // the source's row id
        char name[sizeof(InputNodeInfo::name)];
    };
    std::vector<InputNodeInfo> found;
    std::map<std::string, std::size_t> nodeOfIp;
    nodes.bindInt(limit);
    while (nodes.step() == SQLITE_ROW) {
        InputNodeInfo node;
        std::memset(&node, 0, sizeof node);
        node.id = nodes.intValue("id");
        nodes.textValue("ip", node.ip, sizeof node.ip);
        node.dev_type = nodes.intValue("dev_type");
        node.dev_model = nodes.intValue("dev_model");
        nodes.textValue("mac", node.mac, sizeof node.mac);
        nodes.textValue("version", node.version, sizeof node.version);
        if (nodeOfIp.emplace(node.ip, found.size()).second)
            found.push_back(node);
    }
    std::vector<Channel> channels;
    std::vector<bool> hasSource(found.size(), false);
    sources.bindInt(limit).bindInt(limit);
    while (sources.step() == SQLITE_ROW) {
        char ip[sizeof(InputNodeInfo::ip)];
        sources.textValue("ip", ip, sizeof ip);
        const auto node = nodeOfIp.find(ip);
        if (node == nodeOfIp.end())
            continue;
        Channel channel{node->second, true, sources.int64Value("sort"), sources.int64Value("r"), {}};
        sources.textValue("name", channel.name, sizeof channel.name);
        channels.push_back(channel);
        hasSource[node->second] = true;
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!hasSource[i])
            channels.push_back({i, false, 0, 0, {}});
    }
    // A node without source first, then by the source's sort, the node's order and the
    // source's row.
    std::sort(channels.begin(), channels.end(), [](const Channel &a, const Channel &b) {
        if (a.withSource != b.withSource)
            return !a.withSource;
        return std::tie(a.sort, a.node, a.source) < std::tie(b.sort, b.node, b.source);
    });
    if (limit >= 0 && channels.size() > std::size_t(limit))
        channels.resize(std::size_t(limit));
    for (const Channel &channel : channels) {
        InputNodeInfo node = found[channel.node];
        std::memcpy(node.name, channel.name, sizeof node.name);
        out.push_back(node);
    }
    return channels.empty() ? 8 : 0;
}

int InputTable::inserNode(const InputNodeInfo &node)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE ip = ?").bindText(node.ip, sizeof node.ip).run();

    Statement insert(op.db(), "INSERT INTO " + quoted(m_table) +
                                  " (id, ip, name, dev_type, dev_model, mac, version) VALUES (?, ?, ?, ?, ?, ?, ?)");
    insert.bindInt(node.id)
        .bindText(node.ip, sizeof node.ip)
        .bindText(node.name, sizeof node.name)
        .bindInt(node.dev_type)
        .bindInt(node.dev_model)
        .bindText(node.mac, sizeof node.mac)
        .bindText(node.version, sizeof node.version);
    return DB_REPLACING_INSERT(op, insert);
}

int InputTable::deleteNode(const char *ip)
{
    if (!ip) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    return DB_SINGLE_WRITE("DELETE FROM " + quoted(m_table) + " WHERE ip = ?", [&](Statement &remove) { remove.bindText(ip); },
                           5);
}

} // namespace SQLiteDB
