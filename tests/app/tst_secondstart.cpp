// A start made while the program runs, on a plain X server with no window manager, as on
// a kiosk PC: the real program's message box comes up over the running instance's
// full-screen page, takes the operator's click and keyboard, and the start ends once the
// operator answers it, with one line in its log. The operator's hand is real X input
// (XTEST), which the server delivers to whatever window is on top.
#include "programrun.h"
#include "xscreen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <memory>

using namespace ProgramRun;

namespace {

constexpr unsigned long kReturn = 0xff0d;

// The running instance's full-screen page, counting the clicks that reach it.
class Page : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        QWidget::mousePressEvent(event);
    }
};

} // namespace

class TestSecondStart : public QObject
{
    Q_OBJECT
    std::unique_ptr<XScreen> m_screen;

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server without a window manager (the test runs under xvfb-run)");
        if (!LoopbackNamespace::available())
            QSKIP(LoopbackNamespace::skipReason());
        m_screen = std::make_unique<XScreen>();
        if (!m_screen->isOpen())
            QSKIP(qPrintable(m_screen->why()));
    }

    void refusalComesOverThePageAndTakesTheOperatorsHand()
    {
        IpcTmp ipc;
        RunFolder folder(TARVOXEN);
        QVERIFY(folder.ok());
        // The running instance: its segment, and its page over the whole screen with the
        // operator in it.
        HeldSegment running(ipc.path());
        QVERIFY(running.held());
        Page page;
        page.setGeometry(QGuiApplication::primaryScreen()->geometry());
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitFor([&] { return page.isActiveWindow() && m_screen->onTopAt(&page); }, 20000));
        const quint64 pageWindow = page.effectiveWinId();

        Program second(folder, ipc.path(), {{"QT_QPA_PLATFORM", "xcb"}});
        // Its box: a window of its own on top in the middle of the page.
        const QPoint middle = page.geometry().center();
        quint64 box = 0;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         box = m_screen->topAt(middle);
                         return box != 0 && box != pageWindow;
                     },
                     30000),
                 second.stderrText().constData());
        QCOMPARE(m_screen->titleOf(box), QStringLiteral("Notice"));
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->inputFocus(), box, 20000);
        // A click on the box stays with it: the page below hears nothing.
        const QRect boxRect = m_screen->geometryOf(box);
        QCOMPARE(m_screen->topAt(boxRect.center()), box);
        m_screen->clickAt(boxRect.center());
        QCOMPARE(m_screen->topAt(boxRect.center()), box);
        // The operator answers with the keyboard; the start then ends.
        m_screen->key(kReturn);
        QVERIFY2(second.waitForFinished(), second.stderrText().constData());
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 255);
        QCOMPARE(refusalLines(folder), 1);
        QCoreApplication::processEvents();
        QCOMPARE(page.presses, 0);
        QVERIFY(page.isVisible());
    }
};

QTEST_MAIN(TestSecondStart)
#include "tst_secondstart.moc"
