#include "pages/pagewidget.h"

#include "pages/controlbuilders.h"
#include "pages/controltype.h"
#include "pages/pageenv.h"
#include "db/dbworker.h"
#include "db/filewait.h"
#include "db/matrixtable.h"
#include "db/walltable.h"
#include "matrix/matrix.h"
#include "net/synctcpjsondataprocmanager.h"
#include "preview/videoview.h"
#include "preview/videoviewfactory.h"
#include "scenes/scenelistframe.h"
#include "sources/previewframe.h"
#include "sources/srcgrouplistwidget.h"
#include "wall/mywallstackedwidget.h"
#include "wall/screen.h"
#include "wall/screenbuttonlistframe.h"
#include "widgets/loading.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

QRect availableGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Scales one coordinate in single precision, product first, rounding half away from zero.
int scaleValue(int value, int oldSize, int newSize)
{
    if (oldSize <= 0)
        return value;
    return int(std::round(float(value) * float(newSize) / float(oldSize)));
}

// Names in the database are in the local 8-bit code page; a full field has no terminator.
template<size_t N>
QString localName(const char (&field)[N])
{
    return QString::fromLocal8Bit(field, int(strnlen(field, N)));
}

} // namespace

PageWidget::PageWidget(int placeId, int mainPage, const QString &pageFile, QWidget *parent)
    : QWidget(parent), m_pageFile(pageFile), m_mainPage(mainPage), m_placeId(placeId), m_reader(0, 0)
{
    m_titleBarHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QRect area = availableGeometry();
    m_pageWidth = area.width();
    m_pageHeight = area.height() - m_titleBarHeight;
    m_portrait = PageEnv::isPortrait() ? 1 : 0;
    m_reader = PageFileReader(m_pageWidth, m_pageHeight);
    setObjectName(QStringLiteral("PageWidget"));
    resize(m_pageWidth, m_pageHeight);

    if (!m_built) {
        m_built = true;
        loadPageFile();
        loadPages();
        emit signalGetSourceModeData(PageEnv::sourceMode());
        // Shows the dragged source under the cursor while a preview tile is dragged.
        m_dragView = VideoViewFactory::create(this);
        m_dragWidget = m_dragView->widget();
        m_dragWidget->setObjectName(QStringLiteral("dragwidget"));
        m_dragWidget->setFixedSize(m_dragWidth, m_dragHeight);
        m_dragWidget->hide();
    }

    m_loading = new Loading(this);
    m_loading->hide();

    if (QScreen *screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::availableGeometryChanged, this, &PageWidget::onAvailableGeometryChanged);
    // Scenes that other operator PCs change refresh the scene strip of the wall shown.
    SyncTcpJsonDataProcManager *sync = SyncTcpJsonDataProcManager::instance();
    connect(sync, &SyncTcpJsonDataProcManager::signalSaveSceneProcess, this, &PageWidget::slotSaveSceneProcess);
    connect(sync, &SyncTcpJsonDataProcManager::signalDeleteSceneProcess, this, &PageWidget::slotDeleteSceneProcess);
    connect(sync, &SyncTcpJsonDataProcManager::signalClearScenesProcess, this, &PageWidget::slotClearScenesProcess);
    connect(sync, &SyncTcpJsonDataProcManager::signalSyncSceneFinishProcess, this,
            &PageWidget::slotSyncSceneFinishProcess);
}

PageWidget::~PageWidget()
{
    qWarning().noquote().nospace() << "PageWidget::~PageWidget() " << m_pageFile;
    releasePopups();
    for (const ControlRecord &record : qAsConst(m_controls))
        if (record.widget) {
            ControlBuilders::undo(*this, record);
            record.widget->deleteLater();
        }
    m_controls.clear();
}

void PageWidget::loadPageFile()
{
    QVector<QJsonObject> elements;
    m_reader.load(m_pageFile, &elements);
    m_background.setPath(m_reader.backgroundLoadPath());
    for (const QJsonObject &element : qAsConst(elements)) {
        const QJsonValue type = element.value(QStringLiteral("type"));
        createControl(type.isString() ? type.toString() : QString(), element);
    }
    // Every picture of the page now, at the size it is shown: a press, a hover or the
    // first show of the page later decodes nothing.
    m_background.at(size());
    PictureHolder::prepareAll(this);
}

CommonKeys PageWidget::startingKeys()
{
    CommonKeys keys;
    keys.fontsize = PageEnv::defaultFontSize();
    return keys;
}

int PageWidget::createControl(const QString &typeName, const QJsonObject &element)
{
    const ControlBuilder &builder = ControlBuilders::entry(getControlType(typeName));
    if (builder.build)
        builder.build(*this, element);
    return 0;
}

void PageWidget::addControl(const ControlRecord &record)
{
    m_controls.append(record);
}

QWidget *PageWidget::findControl(int type) const
{
    for (const ControlRecord &record : m_controls)
        if (record.type == type)
            return record.widget;
    return nullptr;
}

int PageWidget::readCommonKeys(const QJsonObject &element, CommonKeys *keys) const
{
    return m_reader.readCommonKeys(element, keys);
}

int PageWidget::readItemStyle(const QJsonObject &element, StyleKeys *keys) const
{
    return m_reader.readItemStyle(element, keys);
}

int PageWidget::readNextButtonStyle(const QJsonObject &element, StyleKeys *keys) const
{
    return m_reader.readNextButtonStyle(element, keys);
}

int PageWidget::readPrevButtonStyle(const QJsonObject &element, StyleKeys *keys) const
{
    return m_reader.readPrevButtonStyle(element, keys);
}

int PageWidget::readSearchButtonKeys(const QJsonObject &element, SearchButtonKeys *keys) const
{
    return m_reader.readSearchButtonKeys(element, keys);
}

int PageWidget::readSliderKeys(const QJsonObject &element, SliderKeys *keys, const QSize &control) const
{
    return m_reader.readSliderKeys(element, keys, control);
}

QString PageWidget::resolveImagePath(const QString &text) const
{
    return m_reader.resolveImagePath(text);
}

void PageWidget::readPageSet(int placeId, int userId, PageSetRows &out)
{
    out = PageSetRows();
    SQLiteDB::WallTable().getList(out.walls);
    SQLiteDB::MatrixTable().getList(placeId, out.matrices, userId);
}

void PageWidget::loadPages()
{
    PageSetRows rows;
    const quint64 failures = DbFileWait::guiFailures();
    readPageSet(m_placeId, PageEnv::currentUserId(), rows);
    if (DbFileWait::guiFailures() != failures) {
        // The file is held or fails: its walls are not "none". The database thread reads
        // them in order with the writes and the page set is built when they come.
        requestPages();
        return;
    }
    showPages(rows);
}

void PageWidget::showPages(const PageSetRows &rows)
{
    loadWalls(rows.walls);
    loadMatrices(rows.matrices);
    auto *stack = qobject_cast<MyWallStackedWidget *>(findControl(CtVirWall));
    const WallWidget *landing = stack ? stack->landingPage() : nullptr;
    if (!landing)
        return;
    m_currentWallId = landing->wallId;
    m_currentWallType = landing->wallType;
    emit signalWallChange(landing->wallType, landing->wallId);
}

void PageWidget::loadWalls(const std::vector<WallData> &walls)
{
    // Wall pages go into the first wall stack; a page without one shows no walls.
    auto *stack = qobject_cast<MyWallStackedWidget *>(findControl(CtVirWall));
    if (!stack)
        return;
    for (const WallData &wall : walls) {
        auto *screen = new Screen;
        screen->setWallInfo(wall);
        stack->addPage(screen, localName(wall.name));
    }
}

void PageWidget::loadMatrices(const std::vector<MatrixInfo> &matrices)
{
    // Every matrix the selector lists gets its page, also one without outputs: choosing
    // it must not leave another page current, and the page tells the operator to bind one.
    auto *stack = qobject_cast<MyWallStackedWidget *>(findControl(CtVirWall));
    if (!stack)
        return;
    CommonKeys style = startingKeys();
    readCommonKeys(stack->element, &style);
    for (const MatrixInfo &info : matrices) {
        auto *matrix = new Matrix;
        matrix->color = style.normalColor;
        matrix->setMatrixInfo(info);
        stack->addPage(matrix, localName(info.name));
    }
}

void PageWidget::requestPages()
{
    // Read by the database thread after the writes queued before (the settings' own), so
    // it sees them, and never fails because they wait on the file. The stack keeps its
    // pages until the rows come; a request meanwhile reads once more after it.
    if (m_pagesReading) {
        m_pagesAgain = true;
        return;
    }
    m_pagesReading = true;
    const int placeId = m_placeId;
    const int userId = PageEnv::currentUserId();
    auto rows = std::make_shared<PageSetRows>();
    DbWorker::instance()->post([placeId, userId, rows] { readPageSet(placeId, userId, *rows); }, this,
                               [this, rows] {
                                   m_pagesReading = false;
                                   if (m_pagesAgain) {
                                       m_pagesAgain = false;
                                       requestPages();
                                       return;
                                   }
                                   rebuildPages(*rows);
                               },
                               QStringLiteral("the walls and matrices of a page"));
}

void PageWidget::rebuildPages(const PageSetRows &rows)
{
    m_currentWallId = -1;
    m_currentWallType = -1;
    if (auto *selector = qobject_cast<ScreenButtonListFrame *>(findControl(CtScreenButtonGroup)))
        selector->refreshList(rows.walls, rows.matrices);
    if (auto *stack = qobject_cast<MyWallStackedWidget *>(findControl(CtVirWall))) {
        // The removed pages would otherwise live on with the stack, each still
        // answering plan steps and peer changes and keeping its previews registered.
        QList<QWidget *> removed;
        for (int i = 0; i < stack->count(); ++i)
            removed.append(stack->widget(i));
        stack->clearPages();
        for (QWidget *page : qAsConst(removed))
            page->deleteLater();
    }
    showPages(rows);
}

void PageWidget::refresh(int what)
{
    if (what == 0) {
        requestPages();
    } else if (what == 1) {
        if (auto *strip = qobject_cast<PreviewFrame *>(findControl(CtPreviewFrame)))
            strip->refresh();
        // The source tree shows the same sources: new ones and new names reach it too.
        if (auto *tree = qobject_cast<SrcGroupListWidget *>(findControl(CtSourceGroup)))
            tree->reload();
    }
}

void PageWidget::showLoading(bool show, const QString &tip)
{
    if (!show) {
        m_loading->stopAnimation();
        m_loading->hide();
        return;
    }
    // A page the page manager hid shows no overlay.
    if (isHidden())
        return;
    const QSize screen = PageEnv::screenSize();
    const int side = qMin(int(0.4 * screen.width()), int(0.4 * screen.height()));
    m_loading->setSize(side, side);
    m_loading->setFixedSize(m_pageWidth, m_pageHeight);
    m_loading->move(0, 0);
    m_loading->setCancelVisible(false);
    m_loading->setTipText(tip);
    m_loading->startAnimation();
    m_loading->show();
}

void PageWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QPixmap &background = m_background.at(size());
    if (!background.isNull())
        painter.drawPixmap(0, 0, m_backgroundCopy.at(background, size()));
    else if (!m_reader.backgroundColor().isEmpty())
        painter.fillRect(rect(), QColor(m_reader.backgroundColor()));
    painter.end();
    QWidget::paintEvent(event);
}

void PageWidget::resizeEvent(QResizeEvent *event)
{
    m_pageWidth = event->size().width();
    m_pageHeight = event->size().height();
    PageEnv::storePageSize(m_pageWidth, m_pageHeight);
    QWidget::resizeEvent(event);
}

QRect PageWidget::scaleRect(const QRect &r, int oldWidth, int newWidth, int oldHeight, int newHeight)
{
    return QRect(scaleValue(r.left(), oldWidth, newWidth), scaleValue(r.top(), oldHeight, newHeight),
                 scaleValue(r.width(), oldWidth, newWidth), scaleValue(r.height(), oldHeight, newHeight));
}

void PageWidget::relayout(int oldWidth, int newWidth, int oldHeight, int newHeight)
{
    for (const ControlRecord &record : qAsConst(m_controls)) {
        if (!record.widget)
            continue;
        const QRect r = scaleRect(record.widget->geometry(), oldWidth, newWidth, oldHeight, newHeight);
        record.widget->setGeometry(r);
        // The strips size their items from the frame size they were given.
        if (record.type == CtSceneList) {
            if (auto *strip = qobject_cast<SceneListFrame *>(record.widget)) {
                strip->setFrameSize(r.width(), r.height());
                strip->updateItemSize();
            }
        } else if (record.type == CtPreviewFrame) {
            if (auto *strip = qobject_cast<PreviewFrame *>(record.widget)) {
                strip->setFrameSize(r.width(), r.height());
                strip->updateItemSize();
            }
        } else if (record.type == CtScreenButtonGroup) {
            if (auto *selector = qobject_cast<ScreenButtonListFrame *>(record.widget)) {
                selector->setSize(r.width(), r.height());
                selector->resizeItems();
            }
        }
    }
    resizeEditors(newWidth, newHeight);
}

void PageWidget::logGeometry(int portrait, const QRect &rect)
{
    qWarning().noquote().nospace() << "onAvailableGeometryChanged " << portrait << ' ' << m_portrait << ' ' << rect
                                   << ' ' << availableGeometry();
}

void PageWidget::onAvailableGeometryChanged(const QRect &rect)
{
    const int portrait = PageEnv::isPortrait() ? 1 : 0;
    logGeometry(portrait, rect);
    if (portrait != m_portrait) {
        m_portrait = portrait;
        const int w = m_pageWidth;
        const int h = m_pageHeight;
        relayout(w, h, h, w);
        logGeometry(portrait, QRect(0, 0, h, w));
        resizePage(h, w);
        return;
    }
    if (rect.width() == m_pageWidth || rect.height() == m_pageHeight)
        return;
    relayout(m_pageWidth, rect.width(), m_pageHeight, rect.height());
    logGeometry(portrait, QRect(QPoint(0, 0), rect.size()));
    resizePage(rect.width(), rect.height());
}

void PageWidget::resizePage(int width, int height)
{
    resize(width, height);
    // A hidden page gets its resize event only when it is shown again; the controls
    // are already mapped to the new size, so the next change must start from it.
    m_pageWidth = width;
    m_pageHeight = height;
}
