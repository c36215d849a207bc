// The toast queue: how many show, how many wait, what is dropped, where toasts go.
#include "widgets/notifymanager.h"

#include <QApplication>
#include <QLabel>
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

QString titleOf(QWidget *toast)
{
    return toast->findChild<QLabel *>("notify-title")->text();
}

} // namespace

class TestNotifyManager : public QObject
{
    Q_OBJECT
private slots:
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
        for (int i = 1; i <= 13; ++i)
            manager.notify(QString::number(i), "body");
        QCOMPARE(manager.shownCount(), 5);
        QCOMPARE(manager.waitingCount(), 7); // the 13th was dropped
        const QList<QWidget *> shown = toasts();
        QCOMPARE(shown.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(titleOf(shown.at(i)), QString::number(i + 1));
            QCOMPARE(shown.at(i)->pos(), QPoint(469, 90 * i));
            QCOMPARE(shown.at(i)->size(), QSize(320, 80));
        }

        // Closing the second moves the later ones up; a little later the oldest
        // waiting one takes place 5.
        delete shown.at(1);
        QCOMPARE(manager.shownCount(), 4);
        QList<QWidget *> now = toasts();
        QCOMPARE(titleOf(now.at(1)), QString("3"));
        QCOMPARE(now.at(1)->pos(), QPoint(469, 90));
        QCOMPARE(now.at(3)->pos(), QPoint(469, 270));
        QCOMPARE(manager.waitingCount(), 7);
        QTRY_COMPARE(manager.shownCount(), 5);
        QCOMPARE(manager.waitingCount(), 6);
        now = toasts();
        QCOMPARE(titleOf(now.at(4)), QString("6"));
        QCOMPARE(now.at(4)->pos(), QPoint(469, 360));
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
        QVERIFY(detail.wait(2000));
        const QVariantMap data = detail.first().first().toMap();
        QCOMPARE(data.value("title").toString(), QString("title"));
        QCOMPARE(data.value("id").toInt(), 7);
        QTRY_COMPARE(manager.shownCount(), 0);
    }
};

QTEST_MAIN(TestNotifyManager)
#include "tst_notifymanager.moc"
