#pragma once

#include <QString>
#include <QWidget>

// One full-screen panel page. This frame sizes itself from the primary screen and
// reports its size to GlobalData; the controls of its page file join it later.
class PageWidget : public QWidget
{
    Q_OBJECT
public:
    PageWidget(int placeId, int mainPage, const QString &pageFile, QWidget *parent = nullptr);

    QString pageFile() const { return m_pageFile; }
    int mainPage() const { return m_mainPage; }
    int placeId() const { return m_placeId; }

signals:
    void signalFuncSetting(int type, int arg);
    void signalSwitchPage(QString pagefile);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_pageFile;
    int m_mainPage;
    int m_placeId;
    int m_titleBarHeight = 0;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
};
