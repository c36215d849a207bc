#pragma once

#include "pages/pagefile.h"

#include <QJsonObject>
#include <QPixmap>
#include <QVector>
#include <QWidget>

class Loading;

// One registered control of a page. Pages find their controls by type id.
struct ControlRecord
{
    QWidget *widget = nullptr;
    int type = -1;
    int group = 0;
    QString ownerName;
    QString ref;
    QString name;
};

// One full-screen panel page: a top-level widget without layout on which every control
// of its page file sits at an absolute, scaled position.
class PageWidget : public QWidget
{
    Q_OBJECT
public:
    PageWidget(int placeId, int mainPage, const QString &pageFile, QWidget *parent = nullptr);
    ~PageWidget() override;

    // 0 rebuilds the wall selector and the wall stack from the database, 1 reloads the
    // preview strip; anything else does nothing.
    virtual void refresh(int what);
    void showLoading(bool show, const QString &tip);
    void loadWalls();
    void loadMatrices();
    void relayout(int oldWidth, int newWidth, int oldHeight, int newHeight);
    static QRect scaleRect(const QRect &r, int oldWidth, int newWidth, int oldHeight, int newHeight);

    // The factory: builds the control of one page-file element. Always 0.
    int createControl(const QString &typeName, const QJsonObject &element);
    void addControl(const ControlRecord &record);
    QWidget *findControl(int type) const;
    const QVector<ControlRecord> &controls() const { return m_controls; }

    // Readers of the element keys, with this page's scaling and picture folder.
    int readCommonKeys(const QJsonObject &element, CommonKeys *keys) const;
    int readItemStyle(const QJsonObject &element, StyleKeys *keys) const;
    int readNextButtonStyle(const QJsonObject &element, StyleKeys *keys) const;
    int readPrevButtonStyle(const QJsonObject &element, StyleKeys *keys) const;
    int readSearchButtonKeys(const QJsonObject &element, SearchButtonKeys *keys) const;
    int readSliderKeys(const QJsonObject &element, SliderKeys *keys) const;
    QString resolveImagePath(const QString &text) const;
    // The common keys with the builders' starting values.
    static CommonKeys startingKeys();

    QString pageFile() const { return m_pageFile; }
    QString pageFolder() const { return m_reader.pageFolder(); }
    int mainPage() const { return m_mainPage; }
    int placeId() const { return m_placeId; }
    int designWidth() const { return m_reader.designWidth(); }
    int designHeight() const { return m_reader.designHeight(); }
    int pageWidth() const { return m_pageWidth; }
    int pageHeight() const { return m_pageHeight; }
    int titleBarHeight() const { return m_titleBarHeight; }
    bool isPortrait() const { return m_portrait != 0; }
    QString backgroundColor() const { return m_reader.backgroundColor(); }
    const QPixmap &backgroundPicture() const { return m_background; }
    int currentWallId() const { return m_currentWallId; }
    int currentWallType() const { return m_currentWallType; }
    Loading *loadingOverlay() const { return m_loading; }
    QWidget *dragPicture() const { return m_dragWidget; }

signals:
    void signalSwitchPage(const QString &pageFile);
    void signalFuncSetting(int type, int arg);
    void signalWallChange(int wallType, int wallId);
    void signalGetSourceModeData(int mode);
    void signalUpdateScene();

public slots:
    void onAvailableGeometryChanged(const QRect &rect);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadPageFile();
    void logGeometry(int portrait, const QRect &rect);
    void resizePage(int width, int height);

    bool m_built = false;
    QString m_pageFile;
    int m_mainPage;
    int m_placeId;
    int m_currentWallId = -1;
    int m_currentWallType = -1;
    QString m_currentNodeIp;
    int m_currentNodeType = 0;
    int m_preLayoutMode = 0;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_titleBarHeight = 0;
    int m_dragWidth = 160;
    int m_dragHeight = 90;
    int m_portrait = 0;
    PageFileReader m_reader;
    QPixmap m_background;
    QVector<ControlRecord> m_controls;
    QWidget *m_dragWidget = nullptr;
    Loading *m_loading = nullptr;
};
