#pragma once

#include "fakenode.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// Thousands of nodes on loopback at once, as many as a real installation holds: node i
// sits on its own address 127.<block>.<1 + i / 254>.<1 + i % 254>, with one socket per
// port it listens on, and answers from that address in the real wire formats (the
// bytes of FakeNode::replyTo and FakeNode::vencAttrAnswer). One thread serves every
// socket, so a crowd costs no thread per node. It counts what its nodes received and
// sent; it keeps no datagram.
class FakeNodeCrowd
{
public:
    static QString address(int block, int index);

    // info gives node i's description (FakeNodeInfo() when empty); its id is taken as given.
    FakeNodeCrowd(int block, int count, std::function<FakeNodeInfo(int index)> info = {});
    ~FakeNodeCrowd();
    FakeNodeCrowd(const FakeNodeCrowd &) = delete;
    FakeNodeCrowd &operator=(const FakeNodeCrowd &) = delete;

    int count() const;
    QString ip(int index) const;

    // Every node on its own address: the binary port answers the on-line check (and the
    // other requests FakeNode::replyTo knows); the command port answers getvencattr, for
    // the nodes whose info says encoder (devType bit 0) unless all is set. False, with
    // bindError(), when a socket could not be made.
    bool listenBinary(quint16 port = 7000);
    bool listenCommands(quint16 port = 6004, bool all = false);
    // The start-up search: a socket on searchPort of any address, joined to group when one
    // is given, hears the search request (0x6598); every node answers it from its binary
    // socket to answerIp:answerPort. A target outside loopback is refused unless this
    // process runs inside a loopback-only namespace (where it reaches nothing else).
    bool listenSearch(quint16 searchPort, const QString &group, const QString &answerIp, quint16 answerPort);
    QString bindError() const;
    // Starts serving what the listen calls above opened; they are refused after it.
    void start();

    // Off, requests are counted but not answered (nodes off line).
    void setAnswering(bool on);

    // Requests received on the binary and command ports in all, how many nodes received
    // at least one, the most one node received, and the answers sent.
    int requests() const;
    int nodesAsked() const;
    int mostAskedOfOne() const;
    int answers() const;
    int searchesHeard() const;
    void resetCounts();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
