// On a plain X server with no window manager, as on a kiosk PC, where nothing hands a
// window the keyboard when it comes up: the page shown at start, and each page the operator
// turns to with a real tap (the shipped main page's Tools button, then the Tools page's
// 主页面 button), takes the keyboard, so a real key reaches the page shown.
#include "pages/pagemanager.h"
#include "pages/pagewidget.h"

#include "operatorhand.h"
#include "shippedpage.h"
#include "xscreen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QtTest>

#include <memory>

namespace {

// The windows real key presses reach, as Qt delivers them.
class KeyWatch : public QObject
{
public:
    KeyWatch() { qApp->installEventFilter(this); }
    ~KeyWatch() override { qApp->removeEventFilter(this); }
    QList<QPointer<QWidget>> reached;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType())
            reached.append(static_cast<QWidget *>(watched)->window());
        return false;
    }
};

} // namespace

class TestPageKeyboard : public QObject
{
    Q_OBJECT

    std::unique_ptr<XScreen> m_screen;

    // The page is the active window, the X keyboard is in it, and Qt's focus, when a
    // widget holds it, lies on the page.
    bool keyboardIn(PageWidget *page) const
    {
        const QWidget *focus = QApplication::focusWidget();
        return page->isVisible() && page->isActiveWindow()
               && m_screen->inputFocus() == quint64(page->effectiveWinId()) && (!focus || focus->window() == page);
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server without a window manager (the test runs under xvfb-run)");
        m_screen = std::make_unique<XScreen>();
        if (!m_screen->isOpen())
            QSKIP(qPrintable(m_screen->why()));
    }

    void shownPageTakesTheKeyboard()
    {
        TestEnv env;
        PlainVideoViews plainViews;
        PageFixtureDb db;
        QVERIFY(env.isValid());
        QVERIFY(db.fill());
        PageManager manager;
        auto *main = new PageWidget(1, 1, configDir("zh_cn") + "/main.json");
        auto *tools = new PageWidget(1, 0, configDir("zh_cn") + "/tools.json");
        std::unique_ptr<PageWidget> ownMain(main), ownTools(tools);
        main->setObjectName("main");
        tools->setObjectName("tools");
        manager.addPage(main);
        manager.addPage(tools);

        // At start.
        manager.openPage(0);
        QTRY_VERIFY2_WITH_TIMEOUT(keyboardIn(main), qPrintable(screenState(*m_screen)), 20000);

        // Tools, then back to the main page, each by a real tap on the page's button.
        auto *toTools = main->findChild<QWidget *>("gototools");
        QVERIFY(toTools);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->onTopAt(main, toTools), 20000);
        m_screen->click(toTools);
        QTRY_VERIFY_WITH_TIMEOUT(tools->isVisible() && !main->isVisible(), 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(keyboardIn(tools), qPrintable(screenState(*m_screen)), 20000);

        auto *toMain = tools->findChild<QWidget *>("gotomain");
        QVERIFY(toMain);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->onTopAt(tools, toMain), 20000);
        m_screen->click(toMain);
        QTRY_VERIFY_WITH_TIMEOUT(main->isVisible() && !tools->isVisible(), 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(keyboardIn(main), qPrintable(screenState(*m_screen)), 20000);

        // A real key, with no tap first, reaches the page shown.
        KeyWatch keys;
        m_screen->key(0x61); // "a", which no control of the page acts on
        QTRY_VERIFY_WITH_TIMEOUT(!keys.reached.isEmpty(), 20000);
        QCOMPARE(keys.reached.first().data(), static_cast<QWidget *>(main));
    }
};

QTEST_MAIN(TestPageKeyboard)
#include "tst_pagekeyboard.moc"
