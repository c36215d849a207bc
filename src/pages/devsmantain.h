#pragma once

#include <QObject>
#include <QStringList>

// Stand-in for the node poller until it lands: it polls nothing and only records the
// calls made on it, in order, so the page manager's polling sequence can be checked.
class DevsMantain : public QObject
{
    Q_OBJECT
public:
    static DevsMantain *instance();

    void loadEncoderList(int kind);
    void loadNodeList(int kind);
    void startStatePoll();
    void startEncoderPoll();
    void stopStatePoll();
    void stopEncoderPoll();
    void clearNodeList();
    void clearEncoderList();

    QStringList calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

private:
    DevsMantain() = default;
    QStringList m_calls;
};
