#include "widgets/statebanner.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QLineEdit>
#include <QTabBar>
#include <QTextEdit>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace {

// Narrower than this, a stretch between controls would stack the text word by word.
constexpr int kMinWidth = 240;
// Tries at lower bands before it gives up and takes the top whole.
constexpr int kMaxTries = 32;

// What an operator clicks or reads a value in: the banner never lies on one.
bool isControl(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const QTabBar *>(widget)
           || qobject_cast<const QAbstractItemView *>(widget) || qobject_cast<const QTextEdit *>(widget);
}

// The rectangles, in page's coordinates, of the controls page shows inside its window.
std::vector<QRect> controlsOf(const QWidget *page, const QWidget *banner)
{
    std::vector<QRect> out;
    const QList<QWidget *> all = page->findChildren<QWidget *>();
    for (const QWidget *widget : all) {
        if (widget == banner || !isControl(widget) || widget->window() != page->window() || !widget->isVisibleTo(page))
            continue;
        out.push_back(QRect(widget->mapTo(page, QPoint(0, 0)), widget->size()));
    }
    return out;
}

// The widest stretch of [0, width) that no rectangle crossing the band [top, top + height)
// covers, as (left, width); (0, 0) when none.
std::pair<int, int> widestFreeSpan(const std::vector<QRect> &controls, int width, int top, int height)
{
    std::vector<std::pair<int, int>> taken;
    for (const QRect &r : controls) {
        if (r.bottom() >= top && r.top() < top + height && r.right() >= 0 && r.left() < width)
            taken.emplace_back(std::max(0, r.left()), std::min(width, r.right() + 1));
    }
    std::sort(taken.begin(), taken.end());
    std::pair<int, int> best{0, 0};
    int from = 0;
    for (const auto &span : taken) {
        if (span.first - from > best.second)
            best = {from, span.first - from};
        from = std::max(from, span.second);
    }
    if (width - from > best.second)
        best = {from, width - from};
    return best;
}

} // namespace

StateBanner::StateBanner(QWidget *page) : QLabel(page)
{
    setObjectName(QStringLiteral("stateBanner"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setMargin(kPadding);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Light text on near black, far above 4.5:1 in every language; named, so it wins over
    // whatever style sheet the page carries.
    setStyleSheet(QStringLiteral("QLabel#stateBanner { background: #202020; color: #ffe080; padding: 0px; }"));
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
    // Shown while its page is still being built: placed again once that is laid out.
    placeLater();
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
    if (watched == parent() && !isHidden()) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::LayoutRequest:
        case QEvent::ChildAdded:
            // The page's layout moves its controls after this event: placed once it has.
            placeLater();
            break;
        default:
            break;
        }
    }
    return QLabel::eventFilter(watched, event);
}

bool StateBanner::event(QEvent *event)
{
    const bool done = QLabel::event(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        placeLater();
    return done;
}

void StateBanner::placeLater()
{
    if (m_placeQueued)
        return;
    m_placeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_placeQueued = false;
            if (!isHidden()) {
                place();
                raise();
            }
        },
        Qt::QueuedConnection);
}

int StateBanner::heightFor(int width) const
{
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - 2 * kPadding), INT_MAX / 2),
                                                  int(Qt::AlignCenter | Qt::TextWordWrap), this->text());
    return text.height() + 2 * kPadding;
}

void StateBanner::place()
{
    QWidget *page = parentWidget();
    if (!page)
        return;
    ensurePolished(); // the font the text is drawn in
    const int pageWidth = page->width();
    const int minWidth = std::min(pageWidth, kMinWidth);
    const std::vector<QRect> controls = controlsOf(page, this);
    int top = 0;
    for (int tries = 0; tries < kMaxTries; ++tries) {
        // The widest free stretch of a band as high as the text at the page's width, then
        // of a band as high as the text in that stretch, until the two agree.
        int height = heightFor(pageWidth);
        std::pair<int, int> span = widestFreeSpan(controls, pageWidth, top, height);
        for (int narrowed = 0; narrowed < 4 && span.second >= minWidth; ++narrowed) {
            const int needed = heightFor(span.second);
            const std::pair<int, int> again = widestFreeSpan(controls, pageWidth, top, needed);
            if (needed <= height && again == span)
                break;
            height = needed;
            span = again;
        }
        if (span.second >= minWidth && widestFreeSpan(controls, pageWidth, top, heightFor(span.second)) == span) {
            setFixedSize(span.second, heightFor(span.second));
            move(span.first, top);
            return;
        }
        // Below the lowest control that crosses this band.
        int below = top + 1;
        for (const QRect &r : controls) {
            if (r.bottom() >= top && r.top() < top + height)
                below = std::max(below, r.bottom() + 1);
        }
        if (below >= page->height())
            break;
        top = below;
    }
    setFixedSize(pageWidth, heightFor(pageWidth));
    move(0, 0);
}
