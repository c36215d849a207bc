// The rename box as a plain X server shows it (Xvfb, no compositing manager): over a
// light window, the screen under the box's window holds the box's light frame with its
// border at the window's edges, and no black band around it. The screen grab is kept for
// CI as inputdlg-screen.png.
#include "widgets/myinputdlg.h"

#include "artifacts.h"
#include "grabprobe.h"
#include "testenv.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QScreen>
#include <QtTest>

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

} // namespace

class TestInputDlgScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (runs under xvfb-run)");
    }

    void noBandOnScreen()
    {
        TestEnv env(false);
        QVERIFY(env.isValid());
        std::unique_ptr<QWidget> under(makeBackdrop(kUnder, QSize(1000, 600)));
        under->move(0, 0);
        under->show();
        QVERIFY(QTest::qWaitForWindowExposed(under.get()));
        MyInputDlg box(under.get());
        box.setInputInfo(MyInputDlg::tr("重命名"), MyInputDlg::tr("请输入名称"), QLineEdit::Normal, "wall 1");
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QRect window(box.mapToGlobal(QPoint(0, 0)), box.size());
        // The server shows what the box drew once its paint has been flushed: wait for
        // the frame's light fill just inside its bottom left corner.
        auto *frame = box.findChild<QFrame *>("frame");
        QVERIFY(frame);
        const QPoint inside = frame->geometry().bottomLeft() + QPoint(4, -4);
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT((shot = screenAt(window), colorNear(shot.pixelColor(inside), QColor(239, 239, 239), 4)),
                                 10000);
        QVERIFY(keepArtifact(screenAt(window.adjusted(-20, -20, 20, 20)), "inputdlg-screen.png"));
        const QPoint edges[] = {{0, shot.height() / 2}, {shot.width() - 1, shot.height() / 2},
                                {shot.width() / 2, 0}, {shot.width() / 2, shot.height() - 1}};
        for (const QPoint &at : edges)
            QVERIFY2(colorNear(shot.pixelColor(at), kBorder, 8), qPrintable(describePixel(shot, at)));
        const int black = blackPixelsNearEdges(shot, 4);
        qInfo().noquote() << QStringLiteral("box window %1 x %2, black pixels %3").arg(window.width()).arg(window.height()).arg(black);
        QCOMPARE(black, 0);
    }
};

QTEST_MAIN(TestInputDlgScreen)
#include "tst_inputdlgscreen.moc"
