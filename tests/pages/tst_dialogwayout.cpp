// Every dialog the pages open, on a plain X server with no window manager (a kiosk PC, where
// no title bar is drawn): each shows a close control of its own that stands out from what
// lies around it (3:1), a real click on it closes the dialog, and so does a real Escape.
// Settings is opened from the shipped main page's button, the rest from the settings window
// (and the matrix manager) as the operator reaches them, or, for the encoder captions and
// the source offsets, from the window they belong to, as that window's button opens them.
#include "base/hooks.h"
#include "core/globaldata.h"
#include "core/prompt.h"
#include "settings/rxwidget.h"
#include "settings/settinglayout.h"
#include "sources/setsourceextensiondlg.h"
#include "wallsetup/outputwidget.h"
#include "widgets/focusreturn.h"

#include "app/startup.h"

#include "decoderrows.h"
#include "grabprobe.h"
#include "operatorhand.h"
#include "settingsfixture.h"
#include "shippedpage.h"
#include "wallrows.h"
#include "xscreen.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

using Step = OperatorHand::Step;

// The close controls seen, as "dialog: figure", and those that do not stand out.
struct CloseLooks
{
    QStringList seen;
    QStringList faint;

    // The control as drawn in its window: its mark (a cross, a caption) against the colour
    // around it inside the control.
    std::function<void(QWidget *, QAbstractButton *)> look(const QString &dialog)
    {
        return [this, dialog](QWidget *window, QAbstractButton *button) {
            const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRect area(button->mapTo(window, QPoint(2, 2)), button->size() - QSize(4, 4));
            QColor back, ink;
            const double ratio = inkContrast(shot, area, &back, &ink);
            const QString figure = QStringLiteral("%1: %2 '%3' %4 on %5, %6:1")
                                       .arg(dialog, button->objectName(), button->text(), ink.name(), back.name())
                                       .arg(ratio, 0, 'f', 2);
            seen << figure;
            if (ratio < 3)
                faint << figure;
        };
    }
};

// The Cancel button of a dialog Qt lays out (it names none of its buttons).
QAbstractButton *cancelOf(QWidget *window)
{
    auto *box = window->findChild<QDialogButtonBox *>();
    return box ? box->button(QDialogButtonBox::Cancel) : nullptr;
}

// A full-screen page the operator works in, as the settings window lies over the page.
class Page : public QWidget
{
public:
    Page()
    {
        setObjectName(QStringLiteral("page"));
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        new QVBoxLayout(this);
    }
};

} // namespace

class TestDialogWayOut : public QObject
{
    Q_OBJECT
    std::unique_ptr<XScreen> m_screen;

    bool operatorIn(QWidget *window) { return ::operatorIn(*m_screen, window); }

    QString runHand(const QList<Step> &steps)
    {
        OperatorHand hand(*m_screen, steps);
        return ::runHand(hand);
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
        // As the program starts: the caption dialog's opener, the keyboard's way back.
        registerStartupHooks();
        installFocusReturn(qApp);
    }

    // Settings from the shipped main page's button: its cross closes it, and so does Escape.
    void settingsWindow()
    {
        ShippedPage shipped(QStringLiteral("zh_cn"));
        QVERIFY(shipped.page);
        Prompt::install(nullptr);
        GlobalData::instance()->loadStyleSheet();
        const auto unstyle = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        PageWidget &page = *shipped.page;
        page.setObjectName(QStringLiteral("page"));
        QVERIFY(operatorIn(&page));
        CloseLooks looks;
        const QString byCross = runHand({{"page", "settings"}, {"page", "exitBtn", 0, {}, looks.look("settings")}});
        QVERIFY2(byCross.isEmpty(), qPrintable(byCross));
        auto *settings = page.findChild<SettingLayout *>();
        QVERIFY(settings);
        QTRY_VERIFY(!settings->isVisible());
        const QString byEscape = runHand(
            {{"page", "settings"},
             {"page", QString(), OperatorKeys::Escape, {}, {}, [settings] { return settings->isVisible(); }}});
        QVERIFY2(byEscape.isEmpty(), qPrintable(byEscape));
        QTRY_VERIFY_WITH_TIMEOUT(!settings->isVisible(), 20000);
        qInfo().noquote() << looks.seen.join('\n');
        QVERIFY2(looks.faint.isEmpty(), qPrintable(looks.faint.join('\n')));
    }

    // Each dialog the settings window and the windows open: opened by the operator's
    // clicks, left once by a click on its close control and once by Escape. A dialog opened
    // from another (the matrix manager's) is left first, then the one under it the same way.
    void dialogs_data()
    {
        QTest::addColumn<QString>("dialog");
        for (const char *dialog : {"create wall", "binding", "wall rename", "matrix manager", "matrix background",
                                   "matrix nodes", "decoder rename", "encoder captions", "source offsets"})
            QTest::newRow(dialog) << QString(dialog);
    }

    void dialogs()
    {
        QFETCH(QString, dialog);
        SettingsFixture fx;
        QVERIFY(fx.setUp());
        const auto tearDown = qScopeGuard([&fx] { QVERIFY(fx.tearDown()); });
        Prompt::install(nullptr);
        GlobalData::instance()->loadStyleSheet();
        const auto unstyle = qScopeGuard([] { qApp->setStyleSheet(QString()); });

        Page page;
        QList<Step> open;            // the operator's way to the dialog
        QString window;              // the dialog's window
        QString close;               // its close control
        std::function<QAbstractButton *(QWidget *)> find;
        QString under;               // the dialog it was opened from, if any
        SettingLayout *settings = nullptr;
        const bool fromSettings = dialog != "encoder captions" && dialog != "source offsets";
        if (fromSettings) {
            if (dialog == "binding" || dialog == "wall rename")
                QCOMPARE(addWall(3), 0);
            if (dialog.startsWith("matrix"))
                QCOMPARE(addMatrix(7, {"127.0.85.41"}), 0);
            if (dialog == "decoder rename")
                QCOMPARE(storeDecoder(QStringLiteral("127.0.85.51"), 51, "Lobby", 1), 0);
            settings = new SettingLayout(&page);
            page.layout()->addWidget(settings);
            settings->tabs()->setCurrentIndex(dialog == "decoder rename" ? 1 : 0);
        } else {
            auto *opener = new QPushButton(QStringLiteral("open"), &page);
            opener->setObjectName(QStringLiteral("open"));
            page.layout()->addWidget(opener);
            // As the window's buttons open them.
            connect(opener, &QPushButton::clicked, this, [&page, dialog] {
                if (dialog == "encoder captions") {
                    AppHooks::openEncoderCaptionDialog(QStringLiteral("127.0.85.61"));
                } else {
                    int x = 0, y = 0;
                    SetSourceExtensionDlg offsets(QStringLiteral("enc-1"), &x, &y, &page);
                    Prompt::current()->exec(&offsets);
                }
            }, Qt::QueuedConnection);
        }
        if (dialog == "create wall") {
            open = {{"page", "wallButton"}};
            window = "CreateScreenDlg";
            close = "m_cancelBtn";
        } else if (dialog == "binding") {
            open = {{"page", "bindButton"}};
            window = "BindNodeDlg";
            close = "pushButton";
        } else if (dialog == "wall rename") {
            open = {{"page", "editButton"}};
            window = "MyInputDlg";
            close = "pushButton";
        } else if (dialog.startsWith("matrix")) {
            open = {{"page", "genMatrixWallButton"}};
            window = "GenMatrixWallDlg";
            close = "closeCross";
            if (dialog != "matrix manager") {
                open.append(Step{"GenMatrixWallDlg", dialog == "matrix background" ? "backgroundBtn" : "addNodeBtn"});
                under = window;
                window = dialog == "matrix background" ? "MatrixBackgroundDlg" : "AddMatrixNodeDlg";
            }
        } else if (dialog == "decoder rename") {
            // The decoder list's own button: the hidden wall list has buttons of that name too.
            open = {{"page", QString(), 0, [settings](QWidget *) -> QAbstractButton * {
                         return settings->decoderList()->findChild<QAbstractButton *>("editButton");
                     }}};
            window = "renameDialog";
            find = cancelOf;
        } else if (dialog == "encoder captions") {
            open = {{"page", "open"}};
            window = "EncodeSetFontDlg";
            close = "CanncelBtn";
        } else {
            open = {{"page", "open"}};
            window = "SetSourceExtensionDlg";
            close = "pushButton_4";
        }
        QVERIFY(operatorIn(&page));

        CloseLooks looks;
        QList<Step> byControl = open;
        byControl.append(Step{window, close, 0, find, looks.look(dialog)});
        if (!under.isEmpty())
            byControl.append(Step{under, "closeCross", 0, {}, looks.look(under)});
        const QString clicked = runHand(byControl);
        QVERIFY2(clicked.isEmpty(), qPrintable(clicked));

        QList<Step> byEscape = open;
        byEscape.append(Step{window, QString()});
        if (!under.isEmpty())
            byEscape.append(Step{under, QString()});
        const QString escaped = runHand(byEscape);
        QVERIFY2(escaped.isEmpty(), qPrintable(escaped));

        qInfo().noquote() << looks.seen.join('\n');
        QVERIFY2(looks.faint.isEmpty(), qPrintable(looks.faint.join('\n')));
        // The operator is back in the page, with the keyboard.
        QTRY_VERIFY_WITH_TIMEOUT(page.isActiveWindow() && m_screen->inputFocus() == quint64(page.effectiveWinId()),
                                 20000);
    }
};

QTEST_MAIN(TestDialogWayOut)
#include "tst_dialogwayout.moc"
