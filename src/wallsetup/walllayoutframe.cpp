/*
 * Presents the background picture page in a pop-up. The inner page only forwards its buttons to
 * the preview, which loads, applies and clears the picture, and passes the preview's signals on;
 * the frame relays them once more to its owner. The frame itself adds the placement of the page
 * and the closing press outside it. Neither class hides or deletes itself: signalExit is a request
 * that the receiver has to carry out.
 */
#include "wallsetup/walllayoutframe.h"

#include "core/prompt.h"
#include "wall/wallvirscreen.h"
#include "widgets/closecross.h"
#include "widgets/surfacecolors.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

WallLayout::WallLayout(QWidget *parent) : QWidget(parent)
{
    // Must come before the connections, which need the preview and the buttons to exist.
    setupUi();
    connect(m_preview, &WallVirScreen::signalSetBackground, this, &WallLayout::signalSetBackground);
    connect(m_preview, &WallVirScreen::signalClearBackground, this, &WallLayout::signalClearBackground);
    connect(exitBtn, &QToolButton::clicked, this, &WallLayout::onCanelClicked);
    connect(importBtn, &QPushButton::clicked, this, &WallLayout::onImportBtnClicked);
    connect(applyBtn, &QPushButton::clicked, this, &WallLayout::onApplyBtnClicked);
    connect(clearBtn, &QPushButton::clicked, this, &WallLayout::onClearBtnClicked);
}

void WallLayout::setupUi()
{
    setWindowTitle(QStringLiteral("Form"));
    resize(715, 480);
    // A plain QWidget does not fill its own background, and the frame behind it is translucent, so
    // the page asks for the fill explicitly.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kDarkPanelColor);
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);

    auto *outer = new QVBoxLayout(this);
    auto *topRow = new QHBoxLayout;
    topRow->addStretch(1);
    exitBtn = new QToolButton(this);
    exitBtn->setObjectName(QStringLiteral("exitBtn"));
    exitBtn->setFixedSize(28, 28);
    setCloseCross(exitBtn, kDarkPanelColor);
    topRow->addWidget(exitBtn);
    outer->addLayout(topRow);

    auto *title = new QLabel(tr("背景设置"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setFixedHeight(32);
    outer->addWidget(title);

    m_preview = new WallVirScreen(this);
    m_preview->setObjectName(QStringLiteral("scenePreviewWidget"));
    m_preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_preview->setMinimumSize(1, 1);
    outer->addWidget(m_preview, 1);

    auto *bottomRow = new QHBoxLayout;
    bottomRow->addStretch(1);
    // Each call appends to bottomRow, so the order of the calls is the order of the buttons from
    // left to right; the stretches on both ends centre them.
    auto makeButton = [this, bottomRow](const char *name, const QString &text) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedSize(100, 28);
        bottomRow->addWidget(button);
        return button;
    };
    importBtn = makeButton("importBtn", tr("导入"));
    applyBtn = makeButton("applyBtn", tr("应用"));
    clearBtn = makeButton("clearBtn", tr("清除"));
    bottomRow->addStretch(1);
    outer->addLayout(bottomRow);
}

void WallLayout::setWallInfo(int wallType, int wallID, QString text)
{
    m_preview->setWallInfo(wallType, wallID, text);
}

void WallLayout::onImportBtnClicked()
{
    const QString file = Prompt::current()->openFileName(this, tr("选择图片"), QDir::homePath(),
                                                         Prompt::pictureFilter());
    // An empty name leaves the present picture alone. A chosen one goes to the preview only;
    // applying it is a separate button.
    if (!file.isEmpty())
        m_preview->setBackgroundImage(file);
}

void WallLayout::onApplyBtnClicked()
{
    m_preview->applyBackground();
}

void WallLayout::onClearBtnClicked()
{
    m_preview->clearBackground();
}

void WallLayout::onCanelClicked()
{
    emit signalExit();
}

WallLayoutFrame::WallLayoutFrame(QWidget *parent) : QFrame(parent), m_layout(new WallLayout(this))
{
    setObjectName(QStringLiteral("WallLayoutFrame"));
    setWindowTitle(QStringLiteral("Frame"));
    setAttribute(Qt::WA_TranslucentBackground);
    resize(856, 571);
    m_layout->setObjectName(QStringLiteral("PopWidget"));
    // A starting position, replaced by resizeEvent as soon as the frame gets its first resize
    // event.
    m_layout->setGeometry(180, 70, 461, 351);
    connect(m_layout, &WallLayout::signalSetBackground, this, &WallLayoutFrame::signalSetBackground);
    connect(m_layout, &WallLayout::signalClearBackground, this, &WallLayoutFrame::signalClearBackground);
    connect(m_layout, &WallLayout::signalExit, this, &WallLayoutFrame::signalExit);
}

void WallLayoutFrame::setWallInfo(int wallType, int wallID, QString text)
{
    m_layout->setWallInfo(wallType, wallID, text);
}

// The page is a direct child, so its geometry and the event position share the frame's coordinates
// and can be compared without mapping.
void WallLayoutFrame::mousePressEvent(QMouseEvent *event)
{
    // Edges count as inside.
    if (!m_layout->geometry().contains(event->pos()))
        emit signalExit();
}

void WallLayoutFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Alpha 1 of 255 is too faint to see, yet the pixels are not fully transparent.
    painter.fillRect(rect(), QColor(0, 127, 127, 1));
}

void WallLayoutFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Multiplying before dividing matters in integers, as 9 / 10 alone is 0. A frame of 856x571
    // gives a page of 770x513 placed at (43, 29).
    const int w = width() * 9 / 10;
    const int h = height() * 9 / 10;
    m_layout->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}
