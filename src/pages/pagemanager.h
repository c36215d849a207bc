#pragma once

#include <QObject>
#include <QString>
#include <QVector>

class PageWidget;

// One entry of the page index.
struct PageFileInfo
{
    int mainPage = 0;  // 1 when the entry's "MainPage" is 1
    int placeId = 0;   // the entry's "PlaceId"
    char file[1024] = {0}; // absolute path of the page file, UTF-8, NUL-terminated
};

// Reads the page index, holds the page windows and shows one at a time. GUI thread only.
class PageManager : public QObject
{
    Q_OBJECT
public:
    static PageManager *instance(QObject *parent = nullptr);

    // Appends one entry per usable element of the first index file of the language folder.
    void getPageList(QVector<PageFileInfo> &list);
    void addPage(PageWidget *page);
    // Shows the page of that index maximized and hides every other one.
    void openPage(int index);
    // Starts node polling on the first call only.
    void startDevsMantain();
    // Arms the delayed initial data fetch.
    void startGetDataLater();

    const QVector<PageWidget *> &pages() const { return m_pages; }
    bool devsMantainStarted() const { return m_devsMantainStarted; }

public slots:
    void slotSwitchPage(QString pagefile);
    void slotFuncSetting(int type, int arg);

private:
    explicit PageManager(QObject *parent);

    QVector<PageWidget *> m_pages;
    bool m_devsMantainStarted = false;
};
