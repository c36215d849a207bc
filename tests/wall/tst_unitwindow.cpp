// The window widget: construction, its signals and selection.
#include "wall/unitwindow.h"

#include "metasignals.h"

#include <QLabel>
#include <QtTest>

class TestUnitWindow : public QObject
{
    Q_OBJECT
private slots:
    void construction();
    void signalsInOrder();
    void selectShowsOverlay();
    void selectRaisesOnlyWhenAsked();
};

void TestUnitWindow::construction()
{
    QWidget canvas;
    UnitWindow window(5, QStringLiteral("camera 1"), &canvas);
    QCOMPARE(window.objectName(), QStringLiteral("UnitWindow"));
    QCOMPARE(window.parentWidget(), &canvas);
    QCOMPARE(window.m_parent, &canvas);
    QCOMPARE(window.windowId, 5);
    QCOMPARE(window.sourceName, QStringLiteral("camera 1"));
    QVERIFY(window.hasMouseTracking());
    QVERIFY(window.acceptDrops());
    QVERIFY(window.testAttribute(Qt::WA_AcceptTouchEvents));
    QVERIFY(!window.autoFillBackground());
    QVERIFY(window.previewEnabled);
    QVERIFY(!window.selected);
    QCOMPARE(window.zoomState, 0);
    QCOMPARE(window.sourceInfo.stream_type, 0);
    QVERIFY(window.memberSources.empty());

    auto *overlay = window.findChild<QLabel *>(QStringLiteral("WinSelectLabel"));
    QVERIFY(overlay);
    QVERIFY(overlay->isHidden());
    QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
}

void TestUnitWindow::signalsInOrder()
{
    QCOMPARE(declaredSignals(UnitWindow::staticMetaObject), QStringList({"windowRectChange(int)", "signalDoubleClicked()", "signalClose()",
                                 "signalWindowSelect()", "signalSwitchSource(QString)", "signalAudioClicked(bool)",
                                 "signalLayerChange(bool)", "signalMenuShow(int,int,bool)"}));
}

void TestUnitWindow::selectShowsOverlay()
{
    QWidget canvas;
    canvas.resize(400, 300);
    auto *window = new UnitWindow(0, QStringLiteral("a"), &canvas);
    window->setGeometry(10, 10, 120, 80);
    canvas.show();
    auto *overlay = window->findChild<QLabel *>(QStringLiteral("WinSelectLabel"));
    QVERIFY(overlay);
    QCOMPARE(overlay->geometry(), QRect(0, 0, 120, 80));

    window->setSelected(true, false);
    QVERIFY(window->selected);
    QVERIFY(overlay->isVisible());
    window->setSelected(true, false);
    QVERIFY(overlay->isVisible());
    window->setSelected(false, false);
    QVERIFY(!window->selected);
    QVERIFY(overlay->isHidden());
}

void TestUnitWindow::selectRaisesOnlyWhenAsked()
{
    QWidget canvas;
    auto *lower = new UnitWindow(0, QStringLiteral("a"), &canvas);
    auto *upper = new UnitWindow(1, QStringLiteral("b"), &canvas);
    QCOMPARE(canvas.children().last(), upper);

    lower->setSelected(true, false);
    QCOMPARE(canvas.children().last(), upper);
    lower->setSelected(false, true);
    QCOMPARE(canvas.children().last(), upper);
    lower->setSelected(true, true);
    QCOMPARE(canvas.children().last(), lower);
}

QTEST_MAIN(TestUnitWindow)
#include "tst_unitwindow.moc"
