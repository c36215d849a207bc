// On a plain X server with no window manager, as on a kiosk PC: when a dialog or message
// box the matrix manager opened closes, the keyboard comes back to the manager, so Escape
// closes it without a click. The dialogs run for real (no scripted prompt).
#include "core/globaldata.h"
#include "core/prompt.h"
#include "wallsetup/genmatrixwalldlg.h"
#include "widgets/focusreturn.h"

#include "settingsfixture.h"
#include "wallrows.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestDialogFocus : public QObject
{
    Q_OBJECT
    SettingsFixture m_fx;

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server without a window manager (the test runs under xvfb-run)");
        useSourceTexts();
        // The background dialog's on-line check searches from this address.
        GlobalData::instance()->setSelectedLocalIp(QStringLiteral("127.0.0.1"));
        installFocusReturn(qApp);
    }
    void init()
    {
        QVERIFY(m_fx.setUp());
        Prompt::install(nullptr);
    }
    void cleanup()
    {
        QVERIFY(m_fx.tearDown());
    }

    void escapeClosesTheManagerAfterAChild_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("background dialog") << "backgroundBtn";
        QTest::newRow("node dialog") << "addNodeBtn";
        QTest::newRow("delete question") << "deleteBtn";
    }
    void escapeClosesTheManagerAfterAChild()
    {
        QFETCH(QString, button);
        QCOMPARE(addMatrix(7, {"127.0.85.41"}), 0);
        GenMatrixWallDlg manager;
        manager.show();
        // The operator's first click into the manager.
        manager.activateWindow();
        QTRY_VERIFY(manager.isActiveWindow());
        manager.listWidget()->setCurrentRow(manager.listWidget()->count() - 1);

        // The operator clicks into the child and leaves it with Escape; a child that never
        // shows is rejected after a while so the test cannot hang in its event loop.
        QPointer<QWidget> child;
        bool shown = false;
        int ticks = 0;
        QTimer operatorHand;
        connect(&operatorHand, &QTimer::timeout, this, [&] {
            ++ticks;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w != &manager && w->isVisible() && qobject_cast<QDialog *>(w)) {
                    child = w;
                    shown = true;
                }
            }
            if (!child || !child->isVisible()) {
                if (ticks > 500 && child)
                    static_cast<QDialog *>(child.data())->reject();
                return;
            }
            if (!child->isActiveWindow())
                child->activateWindow();
            else
                QTest::keyClick(child, Qt::Key_Escape);
        });
        operatorHand.start(20);
        manager.findChild<QPushButton *>(button)->click();
        operatorHand.stop();
        // The child was a local of the manager's handler: gone by now.
        QVERIFY2(shown, "no child dialog was shown");
        QVERIFY(!child || !child->isVisible());

        // No click now: the keyboard must already be the manager's.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&manager));
        QWidget *keyboard = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClick(keyboard, Qt::Key_Escape);
        QTRY_VERIFY(!manager.isVisible());
    }
};

QTEST_MAIN(TestDialogFocus)
#include "tst_dialogfocus.moc"
