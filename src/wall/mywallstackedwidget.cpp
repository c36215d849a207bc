#include "wall/mywallstackedwidget.h"

#include "wall/wallwidget.h"

#include <QPainter>

MyWallStackedWidget::MyWallStackedWidget(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("MyWallStackedWidget"));
}

MyWallStackedWidget::~MyWallStackedWidget()
{
    clearPages();
}

void MyWallStackedWidget::addPage(QWidget *page, const QString &name)
{
    log.add("addPage", page ? page->objectName() : QString(), name);
    const int position = count();
    insertWidget(position, page);
    pageList.emplace_back(page, position);
}

void MyWallStackedWidget::clearPages()
{
    log.add("clearPages");
    while (count() > 0)
        removeWidget(widget(0));
    pageList.clear();
}

void MyWallStackedWidget::setBackground(const QString &color, const QString &imagePath)
{
    log.add("setBackground", color, imagePath);
    backgroundColor = color;
    backgroundImage = imagePath;
    backgroundPixmap = QPixmap();
    if (!imagePath.isEmpty())
        backgroundPixmap.load(imagePath);
    update();
}

void MyWallStackedWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!backgroundImage.isEmpty() && !backgroundPixmap.isNull()) {
        painter.drawPixmap(rect(), backgroundPixmap);
        return;
    }
    painter.setPen(Qt::transparent);
    painter.setBrush(QColor(backgroundColor.isEmpty() ? QStringLiteral("#00ffffff") : backgroundColor));
    painter.drawRect(rect());
}

void MyWallStackedWidget::slotOnCurrentChanged(int wallType, int wallID)
{
    log.add("slotOnCurrentChanged", wallType, wallID);
    for (int i = 0; i < count(); ++i) {
        const auto *page = qobject_cast<const WallWidget *>(widget(i));
        if (page && page->wallType == wallType && page->wallId == wallID) {
            setCurrentIndex(i);
            return;
        }
    }
}

void MyWallStackedWidget::slotOnSetMatixDiv(int row, int col)
{
    log.add("slotOnSetMatixDiv", row, col);
}

void MyWallStackedWidget::slotOnSetMatrixNext(int next)
{
    log.add("slotOnSetMatrixNext", next);
}

void MyWallStackedWidget::slotOnCleanScreen()
{
    log.add("slotOnCleanScreen");
}

void MyWallStackedWidget::slotOnToTop(int raise)
{
    log.add("slotOnToTop", raise);
}

void MyWallStackedWidget::slotOnCleanAllScreen()
{
    log.add("slotOnCleanAllScreen");
}

void MyWallStackedWidget::slotOnOpenAllFullScreen()
{
    log.add("slotOnOpenAllFullScreen");
}

void MyWallStackedWidget::slotOnHideAllScreen()
{
    log.add("slotOnHideAllScreen");
}

void MyWallStackedWidget::slotOnSetWallGrid(GridSettingData gridSettingData, QVector<QRect> &vecRect,
                                            QVector<MarkInfo> &vecMark)
{
    log.add("slotOnSetWallGrid", gridSettingData.row, gridSettingData.col, vecRect.size(), vecMark.size());
}

void MyWallStackedWidget::slotOnOpenAudio()
{
    log.add("slotOnOpenAudio");
}

void MyWallStackedWidget::slotOnAudioChange(int audioEvent, int value)
{
    log.add("slotOnAudioChange", audioEvent, value);
}

void MyWallStackedWidget::slotOnAudioModeChange(int mode)
{
    log.add("slotOnAudioModeChange", mode);
}

void MyWallStackedWidget::slotOnSetBackground(int wall_type, int wall_id, QString ip, QString pic_path,
                                              QString client_pic_path)
{
    log.add("slotOnSetBackground", wall_type, wall_id, ip, pic_path, client_pic_path);
}

void MyWallStackedWidget::slotOnClearBackground(int wall_type, int wall_id, QString ip)
{
    log.add("slotOnClearBackground", wall_type, wall_id, ip);
}

void MyWallStackedWidget::slotOnCallScene(int wall_type, int wall_id, int sceneID)
{
    log.add("slotOnCallScene", wall_type, wall_id, sceneID);
}

void MyWallStackedWidget::slotOnStopPollScene(int wall_type, int wall_id)
{
    log.add("slotOnStopPollScene", wall_type, wall_id);
}

void MyWallStackedWidget::slotOnApplyScene(int wall_type, int wall_id, int sceneID)
{
    log.add("slotOnApplyScene", wall_type, wall_id, sceneID);
}

void MyWallStackedWidget::slotOnSaveScene(int wall_type, int wall_id, int sceneID)
{
    log.add("slotOnSaveScene", wall_type, wall_id, sceneID);
}

void MyWallStackedWidget::slotOnDeleteScene(int wall_type, int wall_id, int sceneID)
{
    log.add("slotOnDeleteScene", wall_type, wall_id, sceneID);
}

void MyWallStackedWidget::slotOnApplyPlan(int wall_type, int wall_id, int planID)
{
    log.add("slotOnApplyPlan", wall_type, wall_id, planID);
}

void MyWallStackedWidget::slotOnDragSignalEnd(QRect rect, char *, int size)
{
    log.add("slotOnDragSignalEnd", rect, size);
}

void MyWallStackedWidget::slotOnCallPreLayout()
{
    log.add("slotOnCallPreLayout");
}

void MyWallStackedWidget::slotOnPreLayoutSelect(int index)
{
    log.add("slotOnPreLayoutSelect", index);
}

SourceInfo MyWallStackedWidget::currentWindowSource() const
{
    return SourceInfo();
}
