// The close that follows the event loop, and what it asks while changes wait for the file.
#include "app/quitprompt.h"

#include "app/exitsignals.h"
#include "core/prompt.h"
#include "db/dbworker.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Touch sizes: a finger, not a cursor, answers on the operator's panel.
constexpr int kButtonHeight = 72;
constexpr int kButtonWidth = 260;
constexpr int kTextPixels = 22;
// The waiting window looks again this often besides the worker's own signals.
constexpr int kRecheckMs = 250;

QPushButton *touchButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setMinimumSize(kButtonWidth, kButtonHeight);
    QFont font = button->font();
    font.setPixelSize(kTextPixels);
    button->setFont(font);
    return button;
}

QLabel *textLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMinimumWidth(2 * kButtonWidth);
    QFont font = label->font();
    font.setPixelSize(kTextPixels);
    label->setFont(font);
    return label;
}

void setUpWindow(QDialog *dialog)
{
    dialog->setModal(true);
    // Above the full-screen pages, also on a screen without a window manager.
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog->setWindowTitle(QuitWhileStoringDialog::tr("提示"));
}

// Asks before the close; returns how long the close may still store (0: the operator
// quits without what waits).
int askBeforeClosing(DbWorker *worker)
{
    const int usual = worker->timing().finishMs;
    QuitWhileStoringDialog ask(worker->unstoredWrites());
    const int answer = Prompt::current()->exec(&ask);
    if (exitSignalled())
        return usual;
    if (answer != QDialog::Accepted)
        return 0;
    if (worker->unstoredWrites() == 0)
        return usual;
    qWarning("the close waits until the database file takes the %d changes waiting for it", worker->unstoredWrites());
    QuitWaitingDialog waiting(worker);
    const int waited = Prompt::current()->exec(&waiting);
    if (exitSignalled() || waited == QDialog::Accepted)
        return usual;
    return 0;
}

} // namespace

QuitWhileStoringDialog::QuitWhileStoringDialog(int unstored, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("quitWhileStoring"));
    setUpWindow(this);
    QLabel *text = textLabel(this);
    text->setText(tr("还有 %1 项修改尚未保存：数据库文件正被其他程序占用或暂时无法写入。"
                     "等待保存完成后退出，还是放弃这些修改立即退出？")
                      .arg(unstored));
    QPushButton *wait = touchButton(tr("等待保存后退出"), this);
    wait->setObjectName(QStringLiteral("waitForStore"));
    QPushButton *drop = touchButton(tr("放弃修改并退出"), this);
    drop->setObjectName(QStringLiteral("quitWithoutStore"));
    connect(wait, &QPushButton::clicked, this, &QDialog::accept);
    connect(drop, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(wait);
    buttons->addWidget(drop);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(buttons);
    wait->setDefault(true);
}

QuitWaitingDialog::QuitWaitingDialog(DbWorker *worker, QWidget *parent)
    : QDialog(parent), m_worker(worker), m_text(textLabel(this))
{
    setObjectName(QStringLiteral("quitWaiting"));
    setUpWindow(this);
    QPushButton *drop = touchButton(QuitWhileStoringDialog::tr("放弃修改并退出"), this);
    drop->setObjectName(QStringLiteral("quitWithoutStore"));
    connect(drop, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(drop, 0, Qt::AlignHCenter);
    connect(worker, &DbWorker::committed, this, &QuitWaitingDialog::update);
    connect(worker, &DbWorker::stateChanged, this, &QuitWaitingDialog::update);
    auto *recheck = new QTimer(this);
    connect(recheck, &QTimer::timeout, this, &QuitWaitingDialog::update);
    recheck->start(kRecheckMs);
    update();
}

void QuitWaitingDialog::update()
{
    const int left = m_worker->unstoredWrites();
    if (left == 0) {
        // Queued: accepting inside the constructor would end no loop.
        QTimer::singleShot(0, this, &QDialog::accept);
        return;
    }
    m_text->setText(tr("正在等待数据库文件保存 %1 项修改，保存完成后程序将退出。").arg(left));
}

void closeStoringWhatWaits()
{
    DbWorker *worker = DbWorker::existing();
    if (!worker)
        return;
    int within = worker->timing().finishMs;
    // Only a quit the operator asked for, while the file refuses what waits: a write being
    // committed now needs no question, and a signal's close keeps its bound.
    if (!exitSignalled() && worker->unstoredWrites() > 0 && worker->state() != DbWorker::State::Storing)
        within = askBeforeClosing(worker);
    if (worker->unstoredWrites() > 0) {
        // The pages' banner says the changes are stored once the file lets them: the close
        // may not keep that, so nothing of the pages stays on the screen meanwhile.
        for (QWidget *window : QApplication::topLevelWidgets())
            window->hide();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    worker->finish(within);
}
