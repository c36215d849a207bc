// The toast queue: how many show, how many wait, what is dropped, where toasts go; how
// a toast fades, moves, cuts its body and ends; the counter of waiting notifications.
#include "widgets/notifymanager.h"
#include "widgets/notifywnd.h"

#include "artifacts.h"
#include "hangguard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

// Places are those of the offscreen platform's one screen, 800 x 600 with no panels:
// toasts are 320 x 80, kept 10 from the screen's edge and 10 apart.
namespace {

// The toasts on screen, top to bottom.
QList<QWidget *> toasts()
{
    QList<QWidget *> list;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QLabel *>("notify-title"))
            list.append(w);
    std::sort(list.begin(), list.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    return list;
}

// The screen as the operator sees it: every shown top-level window over a grey desktop.
QImage screenShot()
{
    QImage screen(800, 600, QImage::Format_ARGB32);
    screen.fill(QColor(128, 128, 128));
    QPainter painter(&screen);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            painter.drawPixmap(w->pos(), w->grab());
    return screen;
}

// The offscreen platform says once per fade step that it has no window opacity and no
// raise(); those lines would bury the test's own output.
QtMessageHandler previousHandler = nullptr;

void quietPlatform(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message == QLatin1String("This plugin does not support setting window opacity")
        || message == QLatin1String("This plugin does not support raise()"))
        return;
    previousHandler(type, context, message);
}

QString titleOf(QWidget *toast)
{
    return toast->findChild<QLabel *>("notify-title")->text();
}

QString bodyOf(QWidget *toast)
{
    return toast->findChild<QLabel *>("notify-body")->text();
}

} // namespace

class TestNotifyManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { previousHandler = qInstallMessageHandler(quietPlatform); }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            delete w;
    }

    void thirteenInARow()
    {
        NotifyManager manager;
        manager.setMaxCount(5);
        manager.setDisplayTime(60000);
        manager.setPosition(1, 10, 10);
        NotifyCountWnd *counter = manager.counterWindow();
        QVERIFY(counter);
        QVERIFY(!counter->parent());
        for (int i = 1; i <= 13; ++i) {
            manager.notify(QString::number(i), "body");
            // From the sixth on the counter, in place 6, counts the waiting ones.
            if (i >= 6) {
                QCOMPARE(counter->place(), 6);
                QCOMPARE(counter->numText(), QString::number(qMin(i - 5, 7)));
            } else {
                QCOMPARE(counter->place(), 0);
                QVERIFY(counter->isHidden());
            }
        }
        QCOMPARE(manager.shownCount(), 5);
        QCOMPARE(manager.waitingCount(), 7); // the 13th was dropped
        QCOMPARE(counter->numText(), QString("7"));
        QVERIFY(counter->isVisible());
        QCOMPARE(counter->pos(), QPoint(469, 450));
        QCOMPARE(counter->size(), QSize(320, 80));
        QVERIFY(counter->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTRY_VERIFY(counter->isBlinking()); // once faded in
        QVERIFY(keepArtifact(screenShot(), "toasts_screen.png"));
        const QList<QWidget *> shown = toasts();
        QCOMPARE(shown.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(titleOf(shown.at(i)), QString::number(i + 1));
            QCOMPARE(shown.at(i)->pos(), QPoint(469, 90 * i));
            QCOMPARE(shown.at(i)->size(), QSize(320, 80));
            QCOMPARE(static_cast<ArrangedWnd *>(shown.at(i))->place(), i + 1);
        }

        // Closing the second moves the later ones up; about 300 ms later the oldest
        // waiting one takes place 5.
        QElapsedTimer clock;
        clock.start();
        delete shown.at(1);
        QCOMPARE(manager.shownCount(), 4);
        const QList<NotifyWnd *> now = manager.shownWindows();
        QCOMPARE(titleOf(now.at(1)), QString("3"));
        for (int i = 1; i < 4; ++i)
            QCOMPARE(now.at(i)->place(), i + 1);
        QTRY_COMPARE(now.at(1)->pos(), QPoint(469, 90));
        QTRY_COMPARE(now.at(3)->pos(), QPoint(469, 270));
        QTRY_COMPARE(manager.shownCount(), 5);
        QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(manager.waitingCount(), 6);
        QCOMPARE(counter->numText(), QString("6"));
        NotifyWnd *fifth = manager.shownWindows().at(4);
        QCOMPARE(titleOf(fifth), QString("6"));
        QCOMPARE(fifth->pos(), QPoint(469, 360));
    }

    // A toast fades in, stays its time, fades out and goes; the counter goes once
    // nothing waits.
    void lifeOfAToast()
    {
        NotifyManager manager;
        manager.setMaxCount(1);
        manager.setDisplayTime(400);
        manager.setPosition(3, 10, 10);
        manager.notify("a", "first");
        manager.notify("b", "second");
        NotifyWnd *first = manager.shownWindows().first();
        QPointer<NotifyWnd> guard(first);
        QVERIFY(first->isVisible());
        QVERIFY(first->windowOpacity() < 1.0); // fading in from 0
        QCOMPARE(first->pos(), QPoint(469, 509)); // the lowest toast ends at the base point
        NotifyCountWnd *counter = manager.counterWindow();
        QCOMPARE(counter->place(), 2);
        QCOMPARE(counter->numText(), QString("1"));
        QTRY_COMPARE(first->windowOpacity(), 1.0);
        QTRY_VERIFY(first->windowOpacity() < 1.0); // fading out after its time
        QTRY_VERIFY(!guard);
        QTRY_COMPARE(manager.shownCount(), 1);
        QCOMPARE(titleOf(manager.shownWindows().first()), QString("b"));
        QCOMPARE(counter->place(), 0);
        QTRY_VERIFY(counter->isHidden());
        QVERIFY(!counter->isBlinking());
    }

    void placesAtTheTopRightCorner()
    {
        NotifyManager manager;
        manager.setPosition(1, 10, 10);
        // The first toast starts at the top of the area; neighbours are 10 apart.
        QCOMPARE(manager.placePoint(1), QPoint(469, 0));
        QCOMPARE(manager.placePoint(2), QPoint(469, 90));
        QCOMPARE(manager.placePoint(3), QPoint(469, 180));
    }

    void placesAtTheBottomCorners_data()
    {
        QTest::addColumn<int>("corner");
        QTest::addColumn<int>("x");
        QTest::newRow("bottom-left") << 2 << 10;
        QTest::newRow("bottom-right") << 3 << 469;
        QTest::newRow("unknown corner stacks as bottom-right") << 7 << 469;
    }
    void placesAtTheBottomCorners()
    {
        QFETCH(int, corner);
        QFETCH(int, x);
        NotifyManager manager;
        manager.setPosition(corner, 10, 10);
        // The lowest toast ends exactly at the base point (10 above the bottom row, 599).
        QCOMPARE(manager.placePoint(1), QPoint(x, 509));
        QCOMPARE(manager.placePoint(2), QPoint(x, 419));
    }

    void themesFallBackToDefault()
    {
        NotifyManager manager;
        manager.setStyleSheet("#notify-background {background: black;}", "black");
        QCOMPARE(manager.styleSheet("never registered"), manager.styleSheet("default"));
        QVERIFY(manager.styleSheet("default").startsWith("#notify-background {background: white;"));
        manager.notify("t", "b", {{"theme", "black"}});
        QCOMPARE(toasts().first()->styleSheet(), QString("#notify-background {background: black;}"));
    }

    void toastsGoAfterTheirDisplayTime()
    {
        NotifyManager manager;
        manager.setDisplayTime(50);
        manager.notify("a", "b");
        manager.notify("c", "d", {{"displayTime", 20000}});
        QCOMPARE(manager.shownCount(), 2);
        QTRY_COMPARE(manager.shownCount(), 1);
        QCOMPARE(titleOf(toasts().first()), QString("c"));
    }

    void clickReportsTheNotification()
    {
        NotifyManager manager;
        QSignalSpy detail(&manager, &NotifyManager::notifyDetail);
        manager.notify("title", "body", {{"id", 7}});
        QTest::mouseClick(toasts().first(), Qt::LeftButton);
        QVERIFY(detail.wait(kHangGuardMs));
        const QVariantMap data = detail.first().first().toMap();
        QCOMPARE(data.value("title").toString(), QString("title"));
        QCOMPARE(data.value("id").toInt(), 7);
        QTRY_COMPARE(manager.shownCount(), 0);
    }

    // Every way of ending a toast at once; only a left click reports it.
    void endedAtOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("details");
        QTest::newRow("left click") << "left" << 1;
        QTest::newRow("right click") << "right" << 0;
        QTest::newRow("close button") << "close" << 0;
    }
    void endedAtOnce()
    {
        QFETCH(QString, how);
        NotifyManager manager;
        manager.setDisplayTime(60000);
        QSignalSpy detail(&manager, &NotifyManager::notifyDetail);
        manager.notify("t", "b");
        QPointer<NotifyWnd> toast = manager.shownWindows().first();
        QTRY_COMPARE(toast->windowOpacity(), 1.0);
        if (how == "close") {
            auto *close = toast->findChild<QPushButton *>("notify-close-btn");
            QCOMPARE(close->text(), QString("×"));
            QCOMPARE(close->size(), QSize(24, 24));
            QCOMPARE(close->pos(), QPoint(314 - 24, 0));
            QTest::mouseClick(close, Qt::LeftButton);
        } else {
            QTest::mouseClick(toast, how == "left" ? Qt::LeftButton : Qt::RightButton);
        }
        // Gone without fading out: whole on every turn of the loop until it is gone (a
        // fade would lower it on the way, however late a loaded machine turns the loop).
        QVERIFY(toast);
        QCOMPARE(toast->windowOpacity(), 1.0);
        bool faded = false;
        const auto goneWhole = [&] {
            faded = faded || (toast && toast->windowOpacity() < 1.0);
            return !toast;
        };
        QTRY_VERIFY_WITH_TIMEOUT(goneWhole(), kHangGuardMs);
        QVERIFY(!faded);
        QCOMPARE(manager.shownCount(), 0);
        QTest::qWait(20);
        QTEST(int(detail.count()), "details");
    }

    void bodyIsCut_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("whole");
        QTest::newRow("short") << "操作过快" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("long") << QString("the quick brown fox jumps over the lazy dog ").repeated(12) << false;
    }
    void bodyIsCut()
    {
        QFETCH(QString, body);
        QFETCH(bool, whole);
        NotifyManager manager;
        manager.setDisplayTime(60000);
        manager.notify("t", body);
        NotifyWnd *toast = manager.shownWindows().first();
        const QString shown = bodyOf(toast);
        if (whole) {
            QCOMPARE(shown, body);
            return;
        }
        QVERIFY(shown.endsWith(QStringLiteral("…")));
        QVERIFY(shown.size() > 10);
        QVERIFY(shown.size() < body.size());
        QVERIFY(body.startsWith(shown.chopped(1)));
    }

    void frameAndIcon()
    {
        NotifyManager manager;
        manager.setDisplayTime(60000);
        QImage wide(64, 16, QImage::Format_ARGB32);
        wide.fill(Qt::red);
        manager.notify("default icon", "b");
        manager.notify("a picture", "b", {{"icon", wide}});
        manager.notify("a path", "b", {{"icon", ":/Resources/img/icon/message_fill-1.png"}});
        const QList<NotifyWnd *> shown = manager.shownWindows();
        QCOMPARE(shown.size(), 3);
        auto *frame = shown.at(0)->findChild<QWidget *>("notify-background");
        QVERIFY(frame);
        QCOMPARE(frame->geometry(), QRect(3, 3, 314, 74));
        QVERIFY(!shown.at(0)->testAttribute(Qt::WA_TranslucentBackground));
        // Cut to the frame, round corners and all; the 3 px margin is not the window's.
        const QRegion cut = shown.at(0)->mask();
        QCOMPARE(cut.boundingRect(), frame->geometry());
        QVERIFY(cut.contains(QPoint(160, 3)) && cut.contains(QPoint(3, 40)));
        QVERIFY(!cut.contains(QPoint(3, 3)) && !cut.contains(QPoint(316, 76)));
        QVERIFY(shown.at(0)->windowFlags() & Qt::Tool);
        QVERIFY(shown.at(0)->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(shown.at(0)->windowFlags() & Qt::FramelessWindowHint);
        const QSize expected[] = {QSize(32, 32), QSize(32, 8), QSize(32, 32)};
        for (int i = 0; i < 3; ++i) {
            const QList<QLabel *> labels = shown.at(i)->findChildren<QLabel *>();
            auto icon = std::find_if(labels.begin(), labels.end(), [](QLabel *l) { return l->objectName().isEmpty(); });
            QVERIFY(icon != labels.end());
            QCOMPARE((*icon)->size(), QSize(32, 36));
            QCOMPARE((*icon)->pixmap(Qt::ReturnByValue).size(), expected[i]);
        }
        const QImage counterIcon = manager.counterWindow()->findChildren<QLabel *>().first()->pixmap(Qt::ReturnByValue).toImage();
        QCOMPARE(counterIcon.size(), QSize(32, 32));
    }

    void ownStyleSheetWins()
    {
        NotifyManager manager;
        manager.setStyleSheet("#notify-background {background: black;}", "black");
        manager.notify("t", "b", {{"styleSheet", "#notify-title{color: red;}"}, {"theme", "black"}});
        manager.notify("t", "b");
        QCOMPARE(manager.shownWindows().at(0)->styleSheet(), QString("#notify-title{color: red;}"));
        QCOMPARE(manager.shownWindows().at(1)->styleSheet(), manager.styleSheet("default"));
    }

    // The manager takes every window with it, the counter included.
    void destructionDeletesEveryWindow()
    {
        auto *manager = new NotifyManager;
        for (int i = 0; i < 8; ++i)
            manager->notify("t", "b");
        QPointer<QWidget> counter = manager->counterWindow();
        QVERIFY(counter->isVisible());
        QCOMPARE(QApplication::topLevelWidgets().size(), 6);
        delete manager;
        QVERIFY(!counter);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void blackToastGrab()
    {
        // As GlobalData sets its manager up.
        NotifyManager manager;
        manager.setMaxCount(5);
        manager.setPosition(1, 10, 10);
        manager.setDisplayTime(5000);
        manager.setNotifySize(320, 80);
        manager.setStyleSheet("#notify-background {background: black;}#notify-title{font: bold 14px 黑体;color: #eeeeee;}"
                              "#notify-body{font: 12px 黑体;color: #dddddd;}#notify-close-btn{ border: 0;color: #999999;}"
                              "#notify-close-btn:hover{ background: #444444;}",
                              "black");
        manager.notify("提示", "操作过快", {{"theme", "black"}});
        NotifyWnd *toast = manager.shownWindows().first();
        QTRY_COMPARE(toast->windowOpacity(), 1.0);
        const QImage shot = toast->grab().toImage();
        QVERIFY(keepArtifact(shot, "toast_black.png"));
        QCOMPARE(shot.size(), QSize(320, 80));
        // Inside the frame, below the icon and left of the body text.
        QCOMPARE(shot.pixelColor(8, 70), QColor(Qt::black));
        QCOMPARE(shot.pixelColor(300, 70), QColor(Qt::black));
        // Outside the frame the window is cut away.
        QVERIFY(!toast->mask().contains(QPoint(1, 1)));
        QVERIFY(toast->mask().contains(QPoint(8, 70)));
    }
};

QTEST_MAIN(TestNotifyManager)
#include "tst_notifymanager.moc"
