#include "wall/unitwindow.h"

#include <QLabel>
#include <QResizeEvent>

#include <cstring>

UnitWindow::UnitWindow(int id, QString name, QWidget *parent)
    : QFrame(parent), m_parent(parent), windowId(id), sourceName(std::move(name))
{
    std::memset(&sourceInfo, 0, sizeof sourceInfo);
    std::memset(&previewSource, 0, sizeof previewSource);
    setAutoFillBackground(false);
    setObjectName(QStringLiteral("UnitWindow"));
    setMouseTracking(true);
    setAcceptDrops(true);
    setAttribute(Qt::WA_AcceptTouchEvents);

    // Its look comes from the application style sheet by its object name.
    m_selectLabel = new QLabel(this);
    m_selectLabel->setObjectName(QStringLiteral("WinSelectLabel"));
    m_selectLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_selectLabel->setMouseTracking(true);
    m_selectLabel->hide();
}

void UnitWindow::setSelected(bool isSelected, bool raiseWindow)
{
    if (isSelected == selected)
        return;
    selected = isSelected;
    if (selected) {
        if (raiseWindow)
            raise();
        m_selectLabel->show();
    } else {
        m_selectLabel->hide();
    }
}

void UnitWindow::setSource(SourceInfo info)
{
    if (std::strncmp(info.id, sourceInfo.id, sizeof info.id) == 0) {
        sourceInfo = info;
        return;
    }
    sourceDevId = info.dev_id;
    sourceInfo = info;
    sourceIp = QString::fromUtf8(info.ip, int(strnlen(info.ip, sizeof info.ip)));
    sourceName = QString::fromUtf8(info.name, int(strnlen(info.name, sizeof info.name)));
    titleText = QString::number(windowId) + QLatin1Char('-') + sourceName;
    // Type 91 carries no picture of its own.
    if (previewEnabled && videoView)
        videoView->setVisible(info.type != 91);
    update();
}

void UnitWindow::resizeEvent(QResizeEvent *event)
{
    m_selectLabel->setGeometry(0, 0, event->size().width(), event->size().height());
    QFrame::resizeEvent(event);
}
