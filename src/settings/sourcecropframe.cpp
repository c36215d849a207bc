/*
 * Turns four margins typed by the operator into a crop rectangle and sends it to an encoder as a
 * JSON command. The rectangle depends on the input size, which setSourceInfo() first takes from
 * the source record and then asks the encoder for over UDP; onReturnData() replaces it when a
 * reply is accepted. setSourceInfo() has to come before apply or reset, since it sets the address
 * both send to. The frame does not hide itself: the cross and a press beside the form emit
 * signalExit() for the owner.
 */
#include "settings/sourcecropframe.h"

#include "core/globaldata.h"
#include "net/nodecommand.h"
#include "net/udpclient.h"
#include "settings/encoderinput.h"
#include "widgets/closecross.h"
#include "widgets/surfacecolors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cstring>

namespace {

// The smallest width and height that may remain. On an input 1920 wide, left and right together
// can take up to 1856.
constexpr int kMinCropSide = 64;

// x and y are the top left corner, width and height what remains, not the right and bottom
// margins. For 1920x1080 with top 100, bottom 80, left 200 and right 120 this is x 200, y 100,
// 1600x900.
QJsonObject cropCommand(int x, int y, int width, int height)
{
    return QJsonObject{{QStringLiteral("cmd"), QStringLiteral("setenccrop")},
                       {QStringLiteral("chn"), 0},
                       {QStringLiteral("x"), x},
                       {QStringLiteral("y"), y},
                       {QStringLiteral("width"), width},
                       {QStringLiteral("height"), height}};
}

} // namespace

SourceCropFrame::SourceCropFrame(QWidget *parent) : QFrame(parent)
{
    setupUi();
    // A child over the page: see-through where the inner frame is not.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setFocus();

    // Accepts 0 to 999 without leading zeros. An empty field can still be left behind; toInt()
    // then reads it as 0.
    const QRegularExpression margin(QStringLiteral("^(0|[1-9]{1}[0-9]{0,2})$"));
    for (QLineEdit *edit : {lineEdit, lineEdit_2, lineEdit_3, lineEdit_4}) {
        edit->setValidator(new QRegularExpressionValidator(margin, edit));
        edit->setText(QStringLiteral("0"));
    }

    m_udp = new UDPClient(this);
    connect(m_udp, &UDPClient::recvData, this, &SourceCropFrame::onReturnData);
    // Queued, so the slots, and a message they may show, start only after the button has finished
    // handling its click.
    connect(ApplyBtn, &QPushButton::clicked, this, &SourceCropFrame::onSubmitClicked, Qt::QueuedConnection);
    connect(ResetBtn, &QPushButton::clicked, this, &SourceCropFrame::onResetClicked, Qt::QueuedConnection);
    connect(ExBtn, &QPushButton::clicked, this, &SourceCropFrame::signalExit);
}

SourceCropFrame::~SourceCropFrame() = default;

void SourceCropFrame::setupUi()
{
    setObjectName(QStringLiteral("SourceCropFrame"));
    resize(605, 460);

    // Has no layout above it; resizeEvent() places it within the frame.
    PopWidget = new QFrame(this);
    PopWidget->setObjectName(QStringLiteral("PopWidget"));
    PopWidget->setAutoFillBackground(true);
    QPalette palette = PopWidget->palette();
    palette.setColor(QPalette::Window, kDarkPanelColor);
    palette.setColor(QPalette::WindowText, Qt::white);
    PopWidget->setPalette(palette);

    auto *outer = new QVBoxLayout(PopWidget);
    auto *titleRow = new QHBoxLayout;
    label_6 = new QLabel(PopWidget);
    label_6->setObjectName(QStringLiteral("label_6"));
    label_6->setFixedSize(28, 28);
    titleRow->addWidget(label_6);
    label_3 = new QLabel(PopWidget);
    label_3->setObjectName(QStringLiteral("label_3"));
    label_3->setFixedHeight(38);
    titleRow->addWidget(label_3, 1);
    ExBtn = new QPushButton(PopWidget);
    ExBtn->setObjectName(QStringLiteral("ExBtn"));
    ExBtn->setFixedSize(28, 28);
    setCloseCross(ExBtn, kDarkPanelColor);
    titleRow->addWidget(ExBtn);
    outer->addLayout(titleRow);

    auto *grid = new QGridLayout;
    // The pointers come in by reference, so the helper fills the members themselves. The rows are
    // top, bottom, left, right, and onSubmitClicked() reads the edits in that order.
    const auto addRow = [this, grid](int row, QLabel *&rowLabel, const char *labelName, QLineEdit *&edit,
                                     const char *editName) {
        rowLabel = new QLabel(PopWidget);
        rowLabel->setObjectName(QString::fromLatin1(labelName));
        edit = new QLineEdit(PopWidget);
        edit->setObjectName(QString::fromLatin1(editName));
        grid->addWidget(rowLabel, row, 0);
        grid->addWidget(edit, row, 1);
    };
    addRow(0, label, "label", lineEdit, "lineEdit");
    addRow(1, label_2, "label_2", lineEdit_2, "lineEdit_2");
    addRow(2, label_4, "label_4", lineEdit_3, "lineEdit_3");
    addRow(3, label_5, "label_5", lineEdit_4, "lineEdit_4");
    outer->addStretch(1);
    outer->addLayout(grid);
    outer->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ApplyBtn = new QPushButton(PopWidget);
    ApplyBtn->setObjectName(QStringLiteral("ApplyBtn"));
    ApplyBtn->setFixedSize(100, 28);
    buttons->addWidget(ApplyBtn);
    ResetBtn = new QPushButton(PopWidget);
    ResetBtn->setObjectName(QStringLiteral("ResetBtn"));
    ResetBtn->setFixedSize(100, 28);
    buttons->addWidget(ResetBtn);
    buttons->addStretch(1);
    outer->addLayout(buttons);

    retranslateUi();
}

void SourceCropFrame::retranslateUi()
{
    label_3->setText(tr("信号源裁剪"));
    label->setText(tr("上边"));
    label_2->setText(tr("下边"));
    label_4->setText(tr("左边"));
    label_5->setText(tr("右边"));
    ApplyBtn->setText(tr("应用"));
    ResetBtn->setText(tr("还原"));
}

void SourceCropFrame::setSourceInfo(SourceInfo source)
{
    m_source = source;
    // The field may be filled to its last byte without a closing zero, so the length is bounded by
    // its size. The address must be set before queryInputSize(), which sends to it.
    m_ip = QString::fromLatin1(source.ip, int(strnlen(source.ip, sizeof source.ip)));
    m_inputWidth = source.width;
    m_inputHeight = source.height;
    queryInputSize();
}

// Does not wait: the answer arrives later in onReturnData(). Without an address, or when no reply
// comes, the size known so far stays in use.
void SourceCropFrame::queryInputSize()
{
    if (m_ip.isEmpty())
        return;
    const QByteArray query = EncoderInput::sizeQuery();
    m_udp->sendData(query.constData(), query.size(), m_ip, EncoderInput::kQueryPort);
}

void SourceCropFrame::onSubmitClicked()
{
    const int top = lineEdit->text().toInt();
    const int bottom = lineEdit_2->text().toInt();
    const int left = lineEdit_3->text().toInt();
    const int right = lineEdit_4->text().toInt();
    const int width = m_inputWidth - right - left;
    const int height = m_inputHeight - bottom - top;
    // Even margins make x and y even, while width and height keep the parity of the input size.
    if (left % 2 != 0 || right % 2 != 0 || top % 2 != 0 || bottom % 2 != 0) {
        GlobalData::instance()->showInformation(tr("提示"), tr("所有参数必须是偶数"), QMessageBox::Ok);
        return;
    }
    // With an input width of 1920, margins of 928 and 928 leave 64 and pass; 930 and 930 leave 60
    // and are refused. Margins larger than the picture give a negative size, which this test
    // catches too.
    if (width < kMinCropSide || height < kMinCropSide) {
        GlobalData::instance()->showInformation(tr("提示"), tr("裁剪比例过大"), QMessageBox::Ok);
        return;
    }
    sendJsonToNode(m_ip, cropCommand(left, top, width, height));
}

// Zeros stand for no crop, so the input size is not needed. The typed margins stay in the fields.
void SourceCropFrame::onResetClicked()
{
    sendJsonToNode(m_ip, cropCommand(0, 0, 0, 0));
}

// A reply that readSizeReply() turns down leaves the old size. A new size takes effect with the
// next apply; a rectangle already sent is not sent again.
void SourceCropFrame::onReturnData(QString ip, QByteArray ba)
{
    QSize size;
    if (EncoderInput::readSizeReply(ip, m_ip, ba, &size)) {
        m_inputWidth = size.width();
        m_inputHeight = size.height();
    }
}

void SourceCropFrame::mousePressEvent(QMouseEvent *event)
{
    // Both sides are in this frame's coordinates, as geometry() is relative to the parent.
    // Accepting the event keeps the press from reaching the page beneath.
    if (!PopWidget->geometry().contains(event->pos()))
        emit signalExit();
    event->accept();
}

void SourceCropFrame::keyPressEvent(QKeyEvent *event)
{
    QFrame::keyPressEvent(event);
}

// The form takes two fifths of the width and three fifths of the height, and a side that would
// fall below 480 takes the full length instead. 1920x1080 gives 768x648 at (576, 216). Each side
// is decided alone: 1920x700 gives 768x700. When both sides are full, nothing is left outside to
// press and the cross is the way out.
void SourceCropFrame::resizeEvent(QResizeEvent *event)
{
    const int w = width();
    const int h = height();
    int a = 2 * w / 5;
    int b = 3 * h / 5;
    if (a < 480)
        a = w;
    if (b < 480)
        b = h;
    PopWidget->setGeometry((w - a) / 2, (h - b) / 2, a, b);
    QFrame::resizeEvent(event);
}
