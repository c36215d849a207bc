// The shade over a window, the plain dialog background form and the one-line input
// dialog: which mouse events the shade keeps, the form, and how OK and Cancel end.
#include "widgets/dialogbgwidget.h"
#include "widgets/maskwidget.h"
#include "widgets/myinputdlg.h"

#include "artifacts.h"
#include "grabprobe.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Counts the mouse events that reach it.
class Recorder : public QWidget
{
public:
    int presses = 0, moves = 0, releases = 0;

protected:
    // The overrides leave the event accepted, so it stops here and its counter tells exactly what
    // the cover let through.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void mouseMoveEvent(QMouseEvent *) override { ++moves; }
    void mouseReleaseEvent(QMouseEvent *) override { ++releases; }
};

// Delivers straight to the widget, with no hit testing, so the target need not be shown. An event
// the target ignores is then offered by QApplication to its parent, which is how a Recorder
// underneath gets to count it. The left button is reported as held for moves too.
void send(QWidget *to, QEvent::Type type)
{
    QMouseEvent event(type, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to get its rows. Every test builds its own widgets, so none depends on another having run.
class TestSmallDialogs : public QObject
{
    Q_OBJECT
private slots:
    void maskDefaults()
    {
        QWidget window;
        // Declared after its parent, so it is destroyed first and leaves the parent's child list;
        // in the other order the parent would delete a stack object.
        MaskWidget mask(&window);
        QVERIFY(!mask.isWindow());
        // The whole flag set is compared: a plain child widget has no window type bits, so the
        // frameless hint must be all there is.
        QCOMPARE(mask.windowFlags(), Qt::WindowFlags(Qt::FramelessWindowHint));
        QVERIFY(mask.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(mask.hasMouseTracking());
        QCOMPARE(mask.bgColor(), QColor(233, 233, 233, 80));
        mask.setBgColor(QColor(10, 20, 30, 40));
        QCOMPARE(mask.bgColor(), QColor(10, 20, 30, 40));
    }

    // Over a black window the default shade lightens it by 80/255 of (233, 233, 233).
    void maskShades()
    {
        QWidget window;
        QPalette p = window.palette();
        p.setColor(QPalette::Window, Qt::black);
        window.setPalette(p);
        window.setAutoFillBackground(true);
        window.resize(100, 100);
        auto *mask = new MaskWidget(&window);
        // Only the left half is covered, so x = 75 shows the bare window as a control. Under the
        // shade, 233 * 80 / 255 = 73.1, stored as 73.
        mask->setGeometry(0, 0, 50, 100);
        // grab() renders the window with its children without showing it.
        const QImage shot = window.grab().toImage();
        QCOMPARE(shot.pixelColor(25, 50), QColor(73, 73, 73));
        QCOMPARE(shot.pixelColor(75, 50), QColor(Qt::black));
    }

    void maskKeepsMovesAndReleases_data()
    {
        QTest::addColumn<bool>("masked");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("releases");
        QTest::newRow("mask") << true << 0 << 0;
        QTest::newRow("plain widget passes everything on") << false << 1 << 1;
    }
    void maskKeepsMovesAndReleases()
    {
        QFETCH(bool, masked);
        Recorder window;
        window.setMouseTracking(true);
        window.resize(100, 100);
        QWidget *cover = masked ? new MaskWidget(&window) : new QWidget(&window);
        cover->setGeometry(0, 0, 100, 100);
        send(cover, QEvent::MouseButtonPress);
        send(cover, QEvent::MouseMove);
        send(cover, QEvent::MouseButtonRelease);
        // The press gets through in both rows, so it has no column; only moves and releases tell
        // the shade from a plain widget.
        QCOMPARE(window.presses, 1);
        QTEST(window.moves, "moves");
        QTEST(window.releases, "releases");
    }

    void backgroundForm()
    {
        DialogBGWidget form;
        QCOMPARE(form.objectName(), QString("DialogBGWidget"));
        QCOMPARE(form.size(), QSize(569, 414));
        QCOMPARE(form.windowTitle(), QString("Form"));
    }

    void inputDialogForm()
    {
        MyInputDlg dialog;
        QCOMPARE(dialog.objectName(), QString("MyInputDlg"));
        // The window is the box: 753 wide, as high as its contents, nothing see-through.
        QCOMPARE(dialog.width(), 753);
        QVERIFY(!dialog.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(dialog.windowTitle(), QString("Dialog"));
        // A frameless dialog window, modal; with a parent still a window of its own, so no
        // mask of the parent's window lies over it.
        QCOMPARE(dialog.windowType(), Qt::Dialog);
        // The type bits, compared separately, are masked out; any title bar or button hint left
        // over would fail here.
        QCOMPARE(dialog.windowFlags() & ~Qt::WindowType_Mask, Qt::WindowFlags(Qt::FramelessWindowHint));
        QVERIFY(dialog.isModal());
        QWidget owner;
        MyInputDlg owned(&owner);
        QVERIFY(owned.isWindow());
        QCOMPARE(owned.windowType(), Qt::Dialog);
        // The flag is already 1 before any button is pressed, so a 1 alone does not prove that OK
        // was clicked.
        QCOMPARE(dialog.isSubmitted(), 1);
        auto *frame = dialog.findChild<QFrame *>("frame");
        QVERIFY(frame);
        QCOMPARE(frame->minimumWidth(), 400);
        QCOMPARE(frame->frameShape(), QFrame::StyledPanel);
        QCOMPARE(frame->frameShadow(), QFrame::Raised);
        auto *title = dialog.findChild<QLabel *>("label");
        auto *prompt = dialog.findChild<QLabel *>("label_2");
        auto *edit = dialog.findChild<QLineEdit *>("lineEdit");
        // The object names run against expectation: pushButton_2 is OK and pushButton is Cancel.
        auto *ok = dialog.findChild<QPushButton *>("pushButton_2");
        auto *cancel = dialog.findChild<QPushButton *>("pushButton");
        // A failed QVERIFY returns from the test, so the pointers are not dereferenced when a
        // child is missing.
        QVERIFY(title && prompt && edit && ok && cancel);
        QCOMPARE(title->text(), QString("提示"));
        QCOMPARE(title->alignment(), Qt::AlignCenter);
        QCOMPARE(prompt->text(), QString("重命名"));
        QCOMPARE(ok->text(), QString("确定"));
        QCOMPARE(cancel->text(), QString("取消"));
        QCOMPARE(ok->minimumSize(), QSize(120, 32));
        QCOMPARE(cancel->minimumSize(), QSize(120, 32));
        QCOMPARE(edit->minimumHeight(), 32);

        dialog.setInputInfo("Name", "New name:", QLineEdit::Password, "old");
        QCOMPARE(title->text(), QString("Name"));
        QCOMPARE(prompt->text(), QString("New name:"));
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        // text() gives the real content even though the echo mode hides it on screen.
        QCOMPARE(dialog.text(), QString("old"));
    }

    void inputDialogEnds_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("submitted");
        QTest::addColumn<QString>("text");
        // Cancel keeps the typed text as well; only the submitted flag differs between the rows.
        QTest::newRow("cancel") << "pushButton" << 0 << "a";
        QTest::newRow("ok") << "pushButton_2" << 1 << "a";
    }
    void inputDialogEnds()
    {
        QFETCH(QString, button);
        MyInputDlg dialog;
        dialog.setInputInfo("t", "p", QLineEdit::Normal, QString());
        // open() returns at once, whereas exec() would block here in its own event loop and the
        // clicks below would never be sent.
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClicks(dialog.findChild<QLineEdit *>("lineEdit"), "a");
        // The spy must be connected before the click, or an early signal would be missed.
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
        // Queued: the click itself ends nothing yet.
        QCOMPARE(accepted.count(), 0);
        // Runs the event loop until the queued end arrives.
        QTRY_COMPARE(accepted.count(), 1);
        // Both buttons end in Accepted, so a caller has to ask isSubmitted(), not result(),
        // whether the user confirmed.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QTEST(dialog.isSubmitted(), "submitted");
        QTEST(dialog.text(), "text");
        QVERIFY(dialog.isHidden());
    }

    void inputDialogGrab()
    {
        MyInputDlg dialog;
        dialog.setInputInfo("提示", "重命名", QLineEdit::Normal, "wall 1");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Widget coordinates are used below as image pixels, which holds at a device pixel ratio
        // of 1.
        const QImage shot = dialog.grab().toImage();
        QVERIFY(keepArtifact(shot, "myinputdlg.png"));
        auto *frame = dialog.findChild<QFrame *>("frame");
        // Just inside the border, below the buttons' row and left of the buttons.
        const QRect f = frame->geometry();
        QCOMPARE(shot.pixelColor(f.left() + 4, f.bottom() - 4), QColor(239, 239, 239));
        QCOMPARE(shot.pixelColor(f.right() - 4, f.top() + 4), QColor(239, 239, 239));
        // The border, on every edge of the window: no band lies beyond the frame.
        QCOMPARE(f, dialog.rect());
        // The middle of each side; the last column and row are size - 1.
        const QPoint edges[] = {{0, f.center().y()}, {shot.width() - 1, f.center().y()},
                                {f.center().x(), 0}, {f.center().x(), shot.height() - 1}};
        for (const QPoint &at : edges)
            QVERIFY2(shot.pixelColor(at) == QColor(0x44, 0x44, 0x44), qPrintable(describePixel(shot, at)));
        // Opaque everywhere.
        QCOMPARE(inkBounds(shot, [](const QColor &c) { return c.alpha() < 255; }), QRect());
    }
};

QTEST_MAIN(TestSmallDialogs)
#include "tst_smalldialogs.moc"
