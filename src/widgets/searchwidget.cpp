/*
 * Joins a line edit, its clear action and a button into one search box that reports through
 * signalSearch. The button sends the current text, while a text change sends something only when
 * it leaves the field empty. An event filter on the field redraws the clear cross when the field's
 * colours may have changed. The children start at fixed positions, which a layout replaces once a
 * side is chosen.
 */
#include "widgets/searchwidget.h"

#include "widgets/myqbutton.h"
#include "widgets/closecross.h"

#include <QAction>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>

SearchWidget::SearchWidget(QWidget *parent)
    : QWidget(parent), m_lineEdit(new QLineEdit(this)), m_button(new MyQButton(this))
{
    setObjectName(QStringLiteral("SearchWidget"));
    resize(339, 46);
    m_lineEdit->setObjectName(QStringLiteral("lineEdit"));
    m_lineEdit->setGeometry(108, 12, 171, 21);
    m_lineEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_button->setObjectName(QStringLiteral("pushButton"));
    m_button->setGeometry(9, 9, 93, 28);

    // These connections are matched by signature text at run time, so renaming a slot still
    // compiles but breaks its connection.
    connect(m_lineEdit, SIGNAL(textChanged(const QString &)), this, SLOT(slotTextChanged(QString)));
    m_clear = m_lineEdit->addAction(QIcon(), QLineEdit::TrailingPosition);
    updateClearCross();
    // A style sheet gives the field its colour when it is polished, and may change it later.
    m_lineEdit->installEventFilter(this);
    connect(m_clear, SIGNAL(triggered(bool)), this, SLOT(slotOperateActTrigged()));
    connect(m_button, SIGNAL(clicked()), this, SLOT(onSearchBtnClicked()));
}

bool SearchWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lineEdit && (event->type() == QEvent::Polish || event->type() == QEvent::PaletteChange))
        updateClearCross();
    // The base filter returns false, so the field still handles the event itself.
    return QWidget::eventFilter(watched, event);
}

void SearchWidget::updateClearCross()
{
    m_clear->setIcon(closeCrossIcon(m_lineEdit->palette().color(m_lineEdit->backgroundRole())));
}

void SearchWidget::setButtonBkStyle(const QString &bgColor, const QString &pressedBgColor,
                                    const QString &imagePath, const QString &pressedImagePath, int unused)
{
    m_button->setBkStyle(bgColor, pressedBgColor, imagePath, pressedImagePath, unused);
}

void SearchWidget::setButtonTextStyle(const QString &text, int fontSize, int bold, const QString &textColor,
                                      const QString &pressedTextColor)
{
    m_button->setTextStyle(text, fontSize, bold, textColor, pressedTextColor);
}

void SearchWidget::setButtonWidth(int w)
{
    if (w > 0)
        m_button->setFixedWidth(w);
}

void SearchWidget::setSearchLayout(int side)
{
    m_side = side;
    // With side 2, for example, searchLayout() reports 2 but the children keep the geometry set in
    // the constructor.
    if (side != 0 && side != 1)
        return;
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    if (side == 0) {
        layout->addWidget(m_button);
        layout->addWidget(m_lineEdit);
    } else {
        layout->addWidget(m_lineEdit);
        layout->addWidget(m_button);
    }
}

void SearchWidget::onSearchBtnClicked()
{
    emit signalSearch(m_lineEdit->text());
}

void SearchWidget::slotTextChanged(QString text)
{
    // Typing "ab" emits nothing; deleting both letters emits one search for the empty text.
    if (text.isEmpty())
        emit signalSearch(text);
    qDebug().noquote() << "slotTextChanged" << text;
}

void SearchWidget::slotOperateActTrigged()
{
    qDebug("slotOperateActTrigged");
    m_lineEdit->clear();
    // Clearing an already empty field changes no text, so slotTextChanged stays silent and this
    // emit is what starts the search.
    emit signalSearch(m_lineEdit->text());
}
