#pragma once

// For tests of the page manager's discovery (they link velstro_net): a search worker
// that sends nothing. It records the calls made on it, answers startSearch as the test
// chooses, and emits the replies the test gives it.
#include "base/helpers.h"
#include "net/searchworker.h"

#include <QStringList>

class FakeSearchWorker : public SearchWorker
{
public:
    // What startSearch answers.
    bool startResult = true;
    // Every call, in order: "startSearch(3)", "stopSearch", "getVoAttr(mac,ip,1)", ...
    QStringList calls;

    bool startSearch(int flags) override
    {
        calls << QStringLiteral("startSearch(%1)").arg(flags);
        return startResult;
    }
    void stopSearch() override { calls << QStringLiteral("stopSearch"); }
    void getUserDefInfo(const QString &mac, const QString &ip, int broadcast) override
    {
        record("getUserDefInfo", mac, ip, broadcast);
    }
    void getViAttr(const QString &mac, const QString &ip, int broadcast) override
    {
        record("getViAttr", mac, ip, broadcast);
    }
    void getVoAttr(const QString &mac, const QString &ip, int broadcast) override
    {
        record("getVoAttr", mac, ip, broadcast);
    }

    QStringList callsNamed(const char *name) const { return calls.filter(QLatin1String(name) + '('); }

    // Builders of the records the real search emits; texts are cut to their fields.
    static SearchNode node(const QString &ip, const QString &mac, int devType, int devModel, int id,
                           int broadcast = 0, const QString &version = QStringLiteral("V1.0.0"))
    {
        SearchNode n;
        copy(n.ip, ip);
        copy(n.mac, mac);
        n.dev_type = devType;
        n.dev_model = devModel;
        n.id = id;
        copy(n.version, version);
        n.from_broadcast = broadcast;
        return n;
    }
    static UserDefInfo userInfo(const QString &name)
    {
        UserDefInfo info;
        copy(info.name, name);
        return info;
    }
    static VoAttrNode voAttr(const QString &ip, int width, int height, int rate)
    {
        VoAttrNode attr;
        copy(attr.ip, ip);
        attr.width = width;
        attr.height = height;
        attr.rate = rate;
        return attr;
    }

    // Emitters, as the search delivers its results on the GUI thread.
    void reply(const SearchNode &n) { emit signalGetNode(n); }
    void name(const QString &ip, const QString &mac, const QString &userName)
    {
        emit siganleGetUserDefInfo(ip, mac, userInfo(userName));
    }
    void outputAttr(const VoAttrNode &attr) { emit signalGetVoAttr(attr); }
    void inputAttr(const ViAttrNode &attr) { emit signalGetViAttr(attr); }
    void finish() { emit searchFinish(); }

private:
    void record(const char *what, const QString &mac, const QString &ip, int broadcast)
    {
        calls << QStringLiteral("%1(%2,%3,%4)").arg(QLatin1String(what), mac, ip).arg(broadcast);
    }
    template<std::size_t N>
    static void copy(char (&field)[N], const QString &text)
    {
        setTextField(field, text.toUtf8());
    }
};
