// On a plain X server with no window manager, as on a kiosk PC: a dialog that opens as
// another closes lies on top and takes the operator's first click, and when the last one
// closes the keyboard comes back to the window the operator was in. The dialogs run for
// real (no scripted prompt); the operator's hand is real X input (XTEST), which the
// server delivers to whatever window is on top, and the stacking is read from the server.
#include "core/globaldata.h"
#include "core/prompt.h"
#include "db/walltable.h"
#include "settings/rxwidget.h"
#include "wallsetup/wallosdwidget.h"
#include "wallsetup/genmatrixwalldlg.h"
#include "wallsetup/outputwidget.h"
#include "widgets/focusreturn.h"

#include "decoderrows.h"
#include "settingsfixture.h"
#include "wallrows.h"
#include "operatorhand.h"
#include "xscreen.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

constexpr unsigned long kEscape = OperatorKeys::Escape;
constexpr unsigned long kReturn = OperatorKeys::Return;
constexpr unsigned long kBackSpace = OperatorKeys::BackSpace;

// A small dialog with one button that accepts it.
class OkDialog : public QDialog
{
public:
    OkDialog(const QString &name, QWidget *parent) : QDialog(parent)
    {
        setObjectName(name);
        setWindowTitle(name);
        auto *ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("ok"));
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        (new QVBoxLayout(this))->addWidget(ok);
        resize(320, 160);
    }
};

// A window the operator works in: a button that starts what the row opens, and Escape
// closes it (so a real key shows where the keyboard is).
class OperatorWindow : public QDialog
{
public:
    OperatorWindow(const QString &name, const QRect &geometry)
    {
        setObjectName(name);
        setWindowTitle(name);
        setModal(false);
        m_open = new QPushButton(QStringLiteral("open"), this);
        m_open->setObjectName(QStringLiteral("open"));
        (new QVBoxLayout(this))->addWidget(m_open);
        setGeometry(geometry);
    }
    QPushButton *openButton() const { return m_open; }

private:
    QPushButton *m_open;
};

} // namespace

class TestDialogFocus : public QObject
{
    Q_OBJECT
    SettingsFixture m_fx;
    std::unique_ptr<XScreen> m_screen;

    bool operatorIn(QWidget *window) { return ::operatorIn(*m_screen, window); }

    // The window the operator was in is on top and holds the keyboard: a real Escape
    // closes it.
    void keyboardBackIn(OperatorWindow *window)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(window->isActiveWindow() && m_screen->onTopAt(window)
                                      && m_screen->inputFocus() == quint64(window->effectiveWinId()),
                                  qPrintable(screenState(*m_screen)), 20000);
        m_screen->key(kEscape);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 20000);
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server without a window manager (the test runs under xvfb-run)");
        m_screen = std::make_unique<XScreen>();
        if (!m_screen->isOpen())
            QSKIP(qPrintable(m_screen->why()));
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

    // Settings, create a wall, save: the binding dialog follows the creation dialog as it
    // closes, over the full-screen page.
    void bindingDialogFollowsTheCreation()
    {
        QWidget page;
        page.setObjectName(QStringLiteral("page"));
        auto *settings = new OutputWidget(&page);
        (new QVBoxLayout(&page))->addWidget(settings);
        page.setGeometry(QGuiApplication::primaryScreen()->geometry());
        QVERIFY(operatorIn(&page));

        OperatorHand hand(*m_screen, {{"page", "wallButton"},
                                      {"CreateScreenDlg", "m_addBtn"},
                                      {"BindNodeDlg", "pushButton"}});
        const QString stuck = ::runHand(hand);
        QVERIFY2(stuck.isEmpty(), qPrintable(stuck));
        std::vector<WallData> walls;
        QCOMPARE(SQLiteDB::WallTable().getList(walls), 0);
        QCOMPARE(walls.size(), size_t(1)); // the save went through

        // Back in the page, on top, with the keyboard.
        QTRY_VERIFY_WITH_TIMEOUT(page.isActiveWindow() && m_screen->onTopAt(&page), 20000);
        QCOMPARE(m_screen->inputFocus(), quint64(page.effectiveWinId()));
    }

    // What a click in the operator's window opens, each as the one before it closes: an
    // ok dialog ("dialog"), a message box of no parent as the program shows them ("box"),
    // a message box parented to another window than the operator's ("box elsewhere"), or
    // one dialog kept for the window ("again"); the operator clicks so many times.
    void nextOpensOnTop_data()
    {
        QTest::addColumn<QStringList>("chain");
        QTest::addColumn<int>("clicks");
        QTest::newRow("a dialog, then a message box") << QStringList{"dialog", "box"} << 1;
        QTest::newRow("a chain of three") << QStringList{"dialog", "dialog", "dialog"} << 1;
        QTest::newRow("a message box parented elsewhere") << QStringList{"box elsewhere"} << 1;
        QTest::newRow("a dialog, then a message box parented elsewhere") << QStringList{"dialog", "box elsewhere"} << 1;
        QTest::newRow("a dialog shown again as it closes") << QStringList{"again", "again"} << 1;
        QTest::newRow("a dialog shown again later") << QStringList{"again"} << 2;
    }
    void nextOpensOnTop()
    {
        QFETCH(QStringList, chain);
        QFETCH(int, clicks);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Another window, shown first, to which the stray message box belongs; the
        // operator's window covers it, and every dialog and box opens over both.
        OperatorWindow other(QStringLiteral("other"), QRect(screen.center() / 2, screen.size() / 2));
        other.show();
        OperatorWindow operatorWindow(QStringLiteral("operator"), screen);
        QVERIFY(operatorIn(&operatorWindow));

        QList<OperatorHand::Step> steps;
        for (int click = 0; click < clicks; ++click) {
            steps.append(OperatorHand::Step{"operator", "open"});
            for (int i = 0; i < chain.size(); ++i) {
                const bool box = chain.at(i).startsWith("box");
                steps.append({box ? QStringLiteral("box%1").arg(i) : QStringLiteral("step%1").arg(i),
                              box ? QStringLiteral("okButton") : QStringLiteral("ok")});
            }
        }
        // Each opens as the one before it closes, as the program's handlers do.
        OkDialog kept(QStringLiteral("kept"), &operatorWindow);
        connect(operatorWindow.openButton(), &QPushButton::clicked, this, [&] {
            for (int i = 0; i < chain.size(); ++i) {
                const QString kind = chain.at(i);
                if (kind == "dialog") {
                    OkDialog dialog(QStringLiteral("step%1").arg(i), &operatorWindow);
                    dialog.exec();
                } else if (kind == "again") {
                    kept.setObjectName(QStringLiteral("step%1").arg(i));
                    kept.exec();
                } else {
                    QMessageBox box(QMessageBox::Information, QStringLiteral("box"), QStringLiteral("text"),
                                    QMessageBox::Ok, kind == "box" ? nullptr : &other);
                    box.setObjectName(QStringLiteral("box%1").arg(i));
                    box.button(QMessageBox::Ok)->setObjectName(QStringLiteral("okButton"));
                    box.exec();
                }
            }
        }, Qt::QueuedConnection);

        OperatorHand hand(*m_screen, steps);
        const QString stuck = ::runHand(hand);
        QVERIFY2(stuck.isEmpty(), qPrintable(stuck));
        keyboardBackIn(&operatorWindow);
        QVERIFY(other.isVisible());
    }

    // The operator's window after a refusal box or a child dialog closes: a rename
    // submitted empty in the decoder list ("名称不能为空"), the same in the wall list, and
    // Escape on the colour chooser of the subtitle editor; each opened from a full-screen
    // page the operator works in, which has the keyboard again once the box or the chooser
    // is gone: a real Escape reaches it.
    void keyboardBackAfterARefusal_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("decoder rename refused") << "decoder list";
        QTest::newRow("wall rename refused") << "wall list";
        QTest::newRow("colour chooser left with Escape") << "colour chooser";
    }
    void keyboardBackAfterARefusal()
    {
        QFETCH(QString, what);
        OperatorWindow page(QStringLiteral("page"), QGuiApplication::primaryScreen()->geometry());
        delete page.openButton();
        QList<OperatorHand::Step> steps;
        if (what == "decoder list") {
            // A decoder without a name: its rename dialog opens empty.
            QCOMPARE(storeDecoder(QStringLiteral("127.0.85.51"), 51, "", 1), 0);
            page.layout()->addWidget(new RXWidget(&page));
            steps = {{"page", "editButton"}, {"renameDialog", QString(), kReturn}, {"QMessageBox", QString(), kReturn}};
        } else if (what == "wall list") {
            QCOMPARE(addWall(3), 0);
            page.layout()->addWidget(new OutputWidget(&page));
            // The old name comes selected: a Backspace empties the field.
            steps = {{"page", "editButton"},
                     {"MyInputDlg", QString(), kBackSpace},
                     {"MyInputDlg", "pushButton_2"},
                     {"QMessageBox", QString(), kReturn}};
        } else {
            page.layout()->addWidget(new WallOsdWidget(&page));
            steps = {{"page", "pushButton_2"}, {"QColorDialog", QString(), kEscape}};
        }
        QVERIFY(operatorIn(&page));
        OperatorHand hand(*m_screen, steps);
        const QString stuck = ::runHand(hand);
        QVERIFY2(stuck.isEmpty(), qPrintable(stuck));
        keyboardBackIn(&page);
    }

    // The matrix manager's children: each on top while it is open; Escape leaves it, and
    // the next Escape closes the manager, with no click in between.
    void escapeClosesTheManagerAfterAChild_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("child");
        QTest::newRow("background dialog") << "backgroundBtn" << "MatrixBackgroundDlg";
        QTest::newRow("node dialog") << "addNodeBtn" << "AddMatrixNodeDlg";
        QTest::newRow("delete question") << "deleteBtn" << "QMessageBox";
    }
    void escapeClosesTheManagerAfterAChild()
    {
        QFETCH(QString, button);
        QFETCH(QString, child);
        QCOMPARE(addMatrix(7, {"127.0.85.41"}), 0);
        QWidget page;
        page.setObjectName(QStringLiteral("page"));
        page.setGeometry(QGuiApplication::primaryScreen()->geometry());
        QVERIFY(operatorIn(&page));
        GenMatrixWallDlg manager;
        manager.setObjectName(QStringLiteral("manager"));
        QVERIFY(operatorIn(&manager));
        manager.listWidget()->setCurrentRow(manager.listWidget()->count() - 1);

        OperatorHand hand(*m_screen, {{"manager", button}, {child, QString()}, {"manager", QString()}});
        const QString stuck = ::runHand(hand);
        QVERIFY2(stuck.isEmpty(), qPrintable(stuck));
        QTRY_VERIFY_WITH_TIMEOUT(!manager.isVisible(), 20000);
    }
};

QTEST_MAIN(TestDialogFocus)
#include "tst_dialogfocus.moc"
