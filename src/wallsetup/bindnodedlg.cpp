#include "wallsetup/bindnodedlg.h"

#include "core/uidata.h"
#include "wallsetup/virwall1.h"
#include "wallsetup/wallsetupresources.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

BindNodeDlg::BindNodeDlg(QWidget *parent) : QDialog(parent)
{
    initWallSetupResources();
    setObjectName(QStringLiteral("BindNodeDlg"));
    setWindowTitle(tr("绑定节点"));
    setWindowIcon(QIcon(QStringLiteral(":/Resources/Resources/img/appIcon.png")));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowCloseButtonHint);
    setStyleSheet(QStringLiteral("background-color:") + UIData::instance()->getDialogBgColor() + QStringLiteral(";"));

    auto *outer = new QVBoxLayout(this);
    m_frame = new VirWall1(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setFrameShadow(QFrame::Raised);
    outer->addWidget(m_frame, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelBtn = new QPushButton(tr("取消"), this);
    m_cancelBtn->setObjectName(QStringLiteral("m_cancelBtn"));
    m_cancelBtn->setMinimumSize(120, 30);
    buttons->addWidget(m_cancelBtn);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    connect(m_cancelBtn, &QPushButton::clicked, this, &QDialog::reject, Qt::QueuedConnection);
}

void BindNodeDlg::setWall(int wallId, int nodeType)
{
    m_wallId = wallId;
    m_nodeType = nodeType;
    m_frame->setWallId(wallId);
}

void BindNodeDlg::setGrid(int rows, int cols, int unitWidth, int unitHeight)
{
    m_rows = rows;
    m_cols = cols;
    m_unitWidth = unitWidth;
    m_unitHeight = unitHeight;
    m_frame->setGrid(rows, cols, unitWidth, unitHeight, false);
}
