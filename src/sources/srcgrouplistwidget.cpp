#include "sources/srcgrouplistwidget.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QTreeWidget>

SourceInfoUserData::SourceInfoUserData() : info{} {}

SourceInfoUserData::SourceInfoUserData(const DataQRM_Source_DevInfo &) : info{} {}

SrcGroupListWidget::SrcGroupListWidget(QWidget *parent) : SrcGroupListWidget(DevsMantainTiming(), parent) {}

SrcGroupListWidget::SrcGroupListWidget(const DevsMantainTiming &timing, QWidget *parent) : MyBaseWidget(parent)
{
    init(timing);
}

SrcGroupListWidget::~SrcGroupListWidget() = default;

void SrcGroupListWidget::init(const DevsMantainTiming &)
{
    m_layout = new QHBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_layout->addWidget(m_tree);
    m_root = new QTreeWidgetItem(m_tree);
}

void SrcGroupListWidget::searchText(QString) {}
void SrcGroupListWidget::setItemIcon(QTreeWidgetItem *, int) {}
void SrcGroupListWidget::onItemClicked(QTreeWidgetItem *, int) {}
void SrcGroupListWidget::onItemEntered(QTreeWidgetItem *, int) {}
void SrcGroupListWidget::onItemExpanded(QTreeWidgetItem *) {}
void SrcGroupListWidget::onItemCollapsed(QTreeWidgetItem *) {}
void SrcGroupListWidget::onTimeOut() {}
void SrcGroupListWidget::onSignalGetNode(QString, int) {}
void SrcGroupListWidget::onSearchFinish() {}
void SrcGroupListWidget::onShowMenu(QPoint) {}
void SrcGroupListWidget::onSourceState(QString, int) {}
void SrcGroupListWidget::onSourceAttrFinish() {}
