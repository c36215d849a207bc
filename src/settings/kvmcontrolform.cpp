#include "settings/kvmcontrolform.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSpacerItem>
#include <QToolButton>

namespace {

QToolButton *makeButton(QWidget *parent, const char *name, const char *icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(60, 60));
    button->setText(QStringLiteral("..."));
    // One style sheet serves both buttons.
    button->setObjectName(QStringLiteral("myToolButton"));
    return button;
}

} // namespace

KvmControlForm::KvmControlForm(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    resize(400, 63);
    setMaximumHeight(63);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral(
        "KvmControlForm { border: none; }"
        "QToolButton#myToolButton { background-color: #336699; color: #99CC33; outline: none; border: none;"
        " font: bold 14pt; }"
        "QToolButton#myToolButton:pressed { background-color: #336699; }"
        "QToolButton#myToolButton:hover { background-color: rgba(51, 54, 153, 240); }"));

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    label_2 = new QLabel(this);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setMinimumWidth(140);
    label_2->setAlignment(Qt::AlignCenter);
    label_2->setAttribute(Qt::WA_TranslucentBackground);
    label_2->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);"));
    layout->addWidget(label_2, 1);
    toolButton_2 = makeButton(this, "toolButton_2", ":/Resources/img/icon/property-1.png");
    layout->addWidget(toolButton_2);
    toolButton = makeButton(this, "toolButton", ":/Resources/img/icon/sys-close-1.png");
    layout->addWidget(toolButton);

    connect(toolButton, &QToolButton::clicked, this, &KvmControlForm::signalHide);
    connect(toolButton_2, &QToolButton::clicked, this, &KvmControlForm::signalSetPos);
}

void KvmControlForm::setTitle(const QString &title)
{
    label_2->setText(title);
}

QString KvmControlForm::title() const
{
    return label_2->text();
}

void KvmControlForm::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_pressGlobal = event->globalPos();
        m_pressCorner = pos();
    }
    QWidget::mousePressEvent(event);
    // The bar takes its own presses; they never reach the remote PC.
    event->accept();
}

void KvmControlForm::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
    event->accept();
}

void KvmControlForm::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(m_pressCorner + event->globalPos() - m_pressGlobal);
    QWidget::mouseMoveEvent(event);
    event->accept();
}

void KvmControlForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setBrush(QColor(255, 0, 0, 100));
    painter.drawRect(rect());
}
