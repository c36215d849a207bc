#include "widgets/myinputdlg.h"

#include "widgets/lightsurface.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 753;

} // namespace

MyInputDlg::MyInputDlg(QWidget *parent) : QDialog(parent)
{
    markLightSurface(this);
    buildForm();
    // A window of its own: without the dialog type the box would be a child of its parent,
    // drawn under the parent window's mask, where it takes no click and no key.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    // The window is the box itself, opaque to its edges: a see-through margin around it
    // would show black wherever no compositing manager runs (a plain X server).
    setStyleSheet(QStringLiteral("QDialog#MyInputDlg>#frame{background-color: rgb(239,239,239);border: 1px solid #444444;}"));
    // 753 wide as the form always was, as high as its contents in the fonts the style
    // sheets give them.
    ensurePolished();
    setFixedSize(kWidth, sizeHint().height());
    // Queued, so the dialog's modal run ends from the event loop, not inside the click.
    connect(m_cancel, &QPushButton::clicked, this, &MyInputDlg::cancelClicked, Qt::QueuedConnection);
    connect(m_ok, &QPushButton::clicked, this, &MyInputDlg::submitClicked, Qt::QueuedConnection);
}

void MyInputDlg::buildForm()
{
    setObjectName(QStringLiteral("MyInputDlg"));
    setWindowTitle(tr("Dialog"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setMinimumWidth(400);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    outer->addWidget(frame);

    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(frame);
    m_title->setObjectName(QStringLiteral("label"));
    m_title->setMinimumHeight(32);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setText(tr("提示"));
    frameLayout->addWidget(m_title);

    auto *body = new QVBoxLayout;
    body->setSpacing(12);
    body->setContentsMargins(9, 9, 9, 9);
    m_prompt = new QLabel(frame);
    m_prompt->setObjectName(QStringLiteral("label_2"));
    m_prompt->setMinimumHeight(32);
    m_prompt->setText(tr("重命名"));
    body->addWidget(m_prompt);
    m_edit = new QLineEdit(frame);
    m_edit->setObjectName(QStringLiteral("lineEdit"));
    m_edit->setMinimumHeight(32);
    body->addWidget(m_edit);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ok = new QPushButton(frame);
    m_ok->setObjectName(QStringLiteral("pushButton_2"));
    m_ok->setMinimumSize(120, 32);
    m_ok->setText(tr("确定"));
    buttons->addWidget(m_ok);
    m_cancel = new QPushButton(frame);
    m_cancel->setObjectName(QStringLiteral("pushButton"));
    m_cancel->setMinimumSize(120, 32);
    m_cancel->setText(tr("取消"));
    buttons->addWidget(m_cancel);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    body->addLayout(buttons);
    frameLayout->addLayout(body);

    QMetaObject::connectSlotsByName(this);
}

void MyInputDlg::setInputInfo(const QString &title, const QString &prompt, int echoMode, const QString &text)
{
    m_title->setText(title);
    m_title->setAlignment(Qt::AlignCenter);
    m_prompt->setText(prompt);
    m_edit->setEchoMode(QLineEdit::EchoMode(echoMode));
    m_edit->setText(text);
    // The operator types at once; the old name is selected so typing replaces it.
    m_edit->selectAll();
    m_edit->setFocus();
}

QString MyInputDlg::text() const
{
    return m_edit->text();
}

void MyInputDlg::submitClicked()
{
    m_submitted = 1;
    accept();
}

void MyInputDlg::cancelClicked()
{
    m_submitted = 0;
    accept();
}
