#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

class MyUDPServerThread;

// The point of contact for outside control systems and the keeper of the panel
// switches' states. Datagrams on its UDP port end as one debug log line each; the
// switch states persist in "mid_ctrl.json" of the user folder. GUI thread only.
class ThirdDataManager : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 6104;

    // The process's manager, created on the first call with its store loaded.
    static ThirdDataManager *instance();

    // Loads the store from GlobalData's "mid_ctrl.json" path.
    explicit ThirdDataManager(QObject *parent = nullptr);
    ~ThirdDataManager() override;

    // Creates the receiver, asks it to bind port on any local address and starts its
    // thread. Only the first call does anything.
    void startUdpServer(quint16 port = kDefaultPort);
    // Ends the receiver's thread and waits for it.
    void stopUdpServer();
    MyUDPServerThread *receiver() const { return m_receiver; }

    // The stored value when it exists and is a number, else 0.
    int getInt(const QString &name) const;
    // Stores value under name; written by the next slotSaveFile.
    void setValue(const QString &name, int value);
    QString filePath() const { return m_filePath; }

public slots:
    void slotSaveFile();
    void onThirdPartyServerData(QByteArray data);

private:
    void loadFile();

    MyUDPServerThread *m_receiver = nullptr;
    QString m_filePath;
    QJsonObject m_store;
    bool m_dirty = false;
};
