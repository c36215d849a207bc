#include "wallsetup/cellframe.h"

#include "core/uidata.h"
#include "wallsetup/celllabel.h"
#include "wallsetup/wallsetupresources.h"
#include "widgets/closecross.h"
#include "widgets/statecolors.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

// A label's text colour in the state's hue, the shade that reads on the dialog colour
// the binding dialog fills the cells' labels with.
QString boundTextStyle(const QColor &hue)
{
    const QColor shade = readableShade(hue, QColor(UIData::instance()->getDialogBgColor()));
    return QStringLiteral("color: %1;").arg(shade.name());
}

} // namespace

CellFrame::CellFrame(QWidget *parent) : QFrame(parent)
{
    initWallSetupResources();
    setObjectName(QStringLiteral("CellFrame"));
    auto *layout = new QVBoxLayout(this);
    // Keeps the labels, whose backgrounds the dialog's style sheet fills, off the outline.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    m_indexLabel = new CellLabel(this);
    m_indexLabel->setObjectName(QStringLiteral("label"));
    m_indexLabel->setFixedHeight(25);
    m_indexLabel->setIndent(6);
    m_indexLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    top->addWidget(m_indexLabel);
    m_closeButton = new QPushButton(this);
    m_closeButton->setObjectName(QStringLiteral("pushButton"));
    m_closeButton->setMinimumSize(25, 25);
    m_closeButton->setMaximumSize(25, 30);
    setCloseCross(m_closeButton, QColor(UIData::instance()->getDialogBgColor()));
    m_closeButton->hide();
    top->addWidget(m_closeButton);
    layout->addLayout(top);

    m_resolutionLabel = new CellLabel(this);
    m_resolutionLabel->setObjectName(QStringLiteral("label_3"));
    m_resolutionLabel->setMinimumHeight(25);
    m_resolutionLabel->setStyleSheet(boundTextStyle(kBoundResolutionHue));
    m_resolutionLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_resolutionLabel);

    m_nodeLabel = new CellLabel(this);
    m_nodeLabel->setObjectName(QStringLiteral("label_2"));
    m_nodeLabel->setStyleSheet(boundTextStyle(kBoundNodeHue));
    m_nodeLabel->setAlignment(Qt::AlignCenter);
    m_nodeLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_nodeLabel);

    connect(m_closeButton, &QPushButton::clicked, this, &CellFrame::signalUnbindClicked);
}

void CellFrame::setNode(const QString &ip, const QString &name)
{
    m_ip = ip;
    m_name = name;
    const QString shown = name.isEmpty() ? ip : name;
    for (CellLabel *label : {m_indexLabel, m_resolutionLabel, m_nodeLabel})
        label->setNodeText(shown);
    m_nodeLabel->setText(shown);
    m_closeButton->setVisible(!shown.isEmpty());
    // A compact cell has room for the position or the close button, not both.
    if (m_compact)
        m_indexLabel->setVisible(shown.isEmpty());
    // A bound cell takes no drop on its labels; the grid decides where a node lands.
    for (CellLabel *label : {m_indexLabel, m_resolutionLabel, m_nodeLabel})
        label->setAcceptDrops(false);
}

void CellFrame::setRowCol(int row, int col)
{
    m_row = row;
    m_col = col;
}

void CellFrame::setIndexText(const QString &text)
{
    m_indexLabel->setText(text);
}

void CellFrame::setResolutionText(const QString &text)
{
    m_resolutionLabel->setText(text);
}

void CellFrame::setHighlightEnabled(bool enabled)
{
    m_highlightEnabled = enabled;
}

void CellFrame::setHighlight(int state)
{
    if (state == m_highlight)
        return;
    m_highlight = state;
    if (m_highlightEnabled)
        update();
}

void CellFrame::mousePressEvent(QMouseEvent *event)
{
    emit signalClicked(m_row, m_col);
    QFrame::mousePressEvent(event);
}

void CellFrame::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        // The outline shows where one cell ends and the next begins (the grid has no spacing).
        painter.setPen(Qt::black);
        painter.drawRect(0, 0, width() - 1, height() - 1);
        if (m_highlightEnabled && (m_highlight == 1 || m_highlight == 2))
            painter.fillRect(1, 1, width() - 2, height() - 2,
                             m_highlight == 2 ? QColor(78, 113, 242, 160) : QColor(64, 158, 255, 60));
    }
    QFrame::paintEvent(event);
}

void CellFrame::resizeEvent(QResizeEvent *event)
{
    m_compact = event->size().height() <= 100;
    m_nodeLabel->setVisible(!m_compact);
    m_resolutionLabel->setVisible(!m_compact);
    // The same rule as setNode, so a bound cell that grows out of compact shows its
    // position again and one that shrinks into it hides it.
    m_indexLabel->setVisible(!m_compact || (m_name.isEmpty() ? m_ip : m_name).isEmpty());
    QFrame::resizeEvent(event);
}
