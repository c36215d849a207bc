#pragma once

#include "db/nodecmdtable.h"

#include <QObject>
#include <QString>
#include <QVector>


class PageWidget;

// One entry of the page index.
struct PageFileInfo
{
    int mainPage = 0;   // 1 when the entry's "MainPage" is 1
    int placeId = 0;    // the entry's "PlaceId" when it is a number
    char file[1024] = {}; // absolute path of the page file, UTF-8
};

// Reads the pages named by the page index, shows one at a time, switches between them
// and carries out the page-level function settings.
class PageManager : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kDisplayPowerPort = 16232;

    static PageManager *instance(QObject *parent = nullptr);
    // The program uses instance(); tests build managers of their own.
    explicit PageManager(QObject *parent = nullptr);

    void getPageList(QVector<PageFileInfo> &list);
    void addPage(PageWidget *page);
    void openPage(int index);
    void startDevsMantain();
    void startGetDataLater();
    void sendUdpData(const QString &ip, const char *data, int length, quint16 port);

    const QVector<PageWidget *> &pages() const { return m_pages; }
    bool devsMantainStarted() const { return m_pollingStarted; }

public slots:
    void slotSwitchPage(QString pagefile);
    void slotFuncSetting(int type, int arg);

private:
    void restartDevsMantain();
    void sendDisplayPower(bool on);

    QVector<PageWidget *> m_pages;
    bool m_pollingStarted = false;
};
