#include "widgets/statebanner.h"

#include <QEvent>
#include <QFont>

namespace {
constexpr int kPadding = 8;
} // namespace

StateBanner::StateBanner(QWidget *page) : QLabel(page)
{
    setObjectName(QStringLiteral("stateBanner"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Light text on near black, far above 4.5:1 in every language; named, so it wins over
    // whatever style sheet the page carries.
    setStyleSheet(QStringLiteral("QLabel#stateBanner { background: #202020; color: #ffe080; padding: %1px; }")
                      .arg(kPadding));
    QFont font = this->font();
    font.setPixelSize(16);
    font.setBold(true);
    setFont(font);
    page->installEventFilter(this);
    hide();
}

void StateBanner::showText(const QString &text)
{
    setText(text);
    if (text.isEmpty()) {
        hide();
        return;
    }
    place();
    show();
    raise();
}

void StateBanner::followDatabase()
{
    DbFileWait *wait = DbFileWait::instance();
    connect(wait, &DbFileWait::changed, this, &StateBanner::showDatabase, Qt::UniqueConnection);
    showDatabase(wait->reason());
}

void StateBanner::showDatabase(DbFileWait::Reason reason)
{
    QString text;
    if (reason == DbFileWait::Reason::Held)
        text = tr("数据库正被其他程序占用，修改将在其释放后保存");
    else if (reason == DbFileWait::Reason::Failing)
        text = tr("数据库暂时无法写入，修改将稍后重试保存");
    showText(text);
}

bool StateBanner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)
        && isVisible()) {
        place();
        raise();
    }
    return QLabel::eventFilter(watched, event);
}

void StateBanner::place()
{
    const QWidget *page = parentWidget();
    if (!page)
        return;
    const int width = page->width();
    setFixedWidth(width);
    setFixedHeight(heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    move(0, 0);
}
