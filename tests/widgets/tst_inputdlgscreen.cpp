// The program's frameless windows as a plain X server shows them (Xvfb, no compositing
// manager), over a light window: the screen under each window holds its own opaque
// panel, or the light window where the window is cut away, and no black band around it.
// The screen grabs are kept for CI as <row>-screen.png.
#include "widgets/myinputdlg.h"
#include "widgets/notifymanager.h"
#include "widgets/notifywnd.h"
#include "widgets/progressdialog.h"

#include "artifacts.h"
#include "grabprobe.h"
#include "testenv.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QScreen>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QColor kUnder("#c8ccd2");
const QColor kBorder(0x44, 0x44, 0x44);

// What the screen shows of rect (global coordinates).
QImage screenAt(const QRect &rect)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
}

// Pixels within `ring` pixels of the image's edges that are black, as an unpainted
// window area shows on a server without compositing (the box draws no text there).
int blackPixelsNearEdges(const QImage &image, int ring)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (x >= ring && y >= ring && x < image.width() - ring && y < image.height() - ring)
                continue;
            const QColor c = image.pixelColor(x, y);
            count += c.red() < 16 && c.green() < 16 && c.blue() < 16;
        }
    return count;
}

// A window of the program shown over the light window, with what the test expects of it.
struct Shown
{
    std::shared_ptr<void> keep; // owns the window and whatever it needs
    QWidget *window = nullptr;
    QPoint fillAt;              // a point of the window's own panel, in window coordinates
    QColor fill;                // the panel's colour there, once the paint reached the screen
    QColor edges;               // at the middle of each edge of the window
    QColor corners;             // at the window's corners; invalid: not checked
};

using Show = std::function<Shown(QWidget *under)>;

Shown showRenameBox(QWidget *under)
{
    auto box = std::make_shared<MyInputDlg>(under);
    box->setInputInfo(MyInputDlg::tr("重命名"), MyInputDlg::tr("请输入名称"), QLineEdit::Normal, "wall 1");
    box->show();
    auto *frame = box->findChild<QFrame *>("frame");
    // Just inside the frame's bottom left corner.
    const QPoint inside = frame ? frame->geometry().bottomLeft() + QPoint(4, -4) : QPoint(4, 4);
    return {box, box.get(), inside, QColor(239, 239, 239), kBorder, QColor()};
}

Shown showBusyDialog(QWidget *under)
{
    auto busy = std::make_shared<ProgressDialog>();
    busy->setGeometry(under->mapToGlobal(QPoint(400, 200)).x(), under->mapToGlobal(QPoint(400, 200)).y(), 100, 100);
    busy->startAnimation();
    busy->show();
    return {busy, busy.get(), QPoint(4, 4), Qt::white, Qt::white, Qt::white};
}

// Toasts take their places at the screen's bottom right, over the full-screen light window.
std::shared_ptr<NotifyManager> toasts(int waiting)
{
    auto manager = std::make_shared<NotifyManager>();
    manager->setDisplayTime(600000);
    manager->setMaxCount(1);
    for (int i = 0; i <= waiting; ++i)
        manager->notify(QStringLiteral("Node 10.0.0.%1").arg(i + 2), QStringLiteral("on line"));
    return manager;
}

Shown showToast(QWidget *)
{
    auto manager = toasts(0);
    QWidget *toast = manager->shownWindows().value(0);
    return {manager, toast, QPoint(toast->width() - 8, toast->height() - 8), Qt::white, kUnder, kUnder};
}

Shown showToastCounter(QWidget *)
{
    auto manager = toasts(1);
    QWidget *counter = manager->counterWindow();
    return {manager, counter, QPoint(8, counter->height() - 8), Qt::white, kUnder, kUnder};
}

} // namespace

Q_DECLARE_METATYPE(Show)

class TestInputDlgScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (runs under xvfb-run)");
    }

    void noBandOnScreen_data()
    {
        QTest::addColumn<Show>("show");
        QTest::newRow("inputdlg") << Show(showRenameBox);
        QTest::newRow("progressdlg") << Show(showBusyDialog);
        QTest::newRow("notify") << Show(showToast);
        QTest::newRow("notifycount") << Show(showToastCounter);
    }

    void noBandOnScreen()
    {
        QFETCH(Show, show);
        TestEnv env(false);
        QVERIFY(env.isValid());
        std::unique_ptr<QWidget> under(makeBackdrop(kUnder, QGuiApplication::primaryScreen()->size()));
        under->move(0, 0);
        under->show();
        QVERIFY(QTest::qWaitForWindowExposed(under.get()));
        const Shown shown = show(under.get());
        QVERIFY(shown.window && shown.window->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(shown.window));
        const QRect window(shown.window->mapToGlobal(QPoint(0, 0)), shown.window->size());
        // The server shows what the window drew once its paint has been flushed: wait for
        // the panel's own colour.
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT((shot = screenAt(window), colorNear(shot.pixelColor(shown.fillAt), shown.fill, 4)),
                                 10000);
        QVERIFY(keepArtifact(screenAt(window.adjusted(-20, -20, 20, 20)),
                             QStringLiteral("%1-screen.png").arg(QTest::currentDataTag())));
        const int w = shot.width() - 1, h = shot.height() - 1;
        const QPoint edges[] = {{0, h / 2}, {w, h / 2}, {w / 2, 0}, {w / 2, h}};
        for (const QPoint &at : edges)
            QVERIFY2(colorNear(shot.pixelColor(at), shown.edges, 8), qPrintable(describePixel(shot, at)));
        if (shown.corners.isValid()) {
            const QPoint corners[] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
            for (const QPoint &at : corners)
                QVERIFY2(colorNear(shot.pixelColor(at), shown.corners, 8), qPrintable(describePixel(shot, at)));
        }
        const int black = blackPixelsNearEdges(shot, 4);
        qInfo().noquote() << QStringLiteral("%1 window %2 x %3, black pixels %4")
                                 .arg(QTest::currentDataTag())
                                 .arg(window.width())
                                 .arg(window.height())
                                 .arg(black);
        QCOMPARE(black, 0);
    }
};

QTEST_MAIN(TestInputDlgScreen)
#include "tst_inputdlgscreen.moc"
