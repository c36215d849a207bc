// The window widget: construction, its signals and selection.
#include "wall/unitwindow.h"

#include "metasignals.h"

#include <QLabel>
#include <QtTest>

#include <cstring>

class TestUnitWindow : public QObject
{
    Q_OBJECT
private slots:
    void construction();
    void signalsInOrder();
    void selectShowsOverlay();
    void selectRaisesOnlyWhenAsked();
    void setSourceTakesANewSource_data();
    void setSourceTakesANewSource();
    void setSourceOfTheSameSourceOnlyStoresIt();
};

namespace {

SourceInfo namedSource(const char *id, const char *name, int type)
{
    SourceInfo s;
    std::memset(&s, 0, sizeof s);
    std::strcpy(s.id, id);
    std::strcpy(s.name, name);
    std::strcpy(s.ip, "10.0.0.7");
    s.dev_id = 17;
    s.type = type;
    return s;
}

} // namespace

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

void TestUnitWindow::setSourceTakesANewSource_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("previewOn");
    QTest::addColumn<bool>("viewShown");
    QTest::newRow("encoder, preview on") << 1 << true << true;
    QTest::newRow("type 91, preview on") << 91 << true << false;
    // With the preview off the view is left as it was (hidden here).
    QTest::newRow("encoder, preview off") << 1 << false << false;
}

void TestUnitWindow::setSourceTakesANewSource()
{
    QFETCH(int, type);
    QFETCH(bool, previewOn);
    QFETCH(bool, viewShown);
    QWidget canvas;
    UnitWindow window(3, QStringLiteral("old"), &canvas);
    auto *view = new QWidget(&window);
    view->hide();
    window.videoView = view;
    window.previewEnabled = previewOn;
    canvas.show();

    window.setSource(namedSource("src-1", "Lobby", type));
    QCOMPARE(window.titleText, QStringLiteral("3-Lobby"));
    QCOMPARE(window.sourceName, QStringLiteral("Lobby"));
    QCOMPARE(window.sourceIp, QStringLiteral("10.0.0.7"));
    QCOMPARE(window.sourceDevId, 17);
    QCOMPARE(QString::fromLatin1(window.sourceInfo.id), QStringLiteral("src-1"));
    QCOMPARE(view->isVisible(), viewShown);
}

void TestUnitWindow::setSourceOfTheSameSourceOnlyStoresIt()
{
    QWidget canvas;
    UnitWindow window(3, QStringLiteral("old"), &canvas);
    window.setSource(namedSource("src-1", "Lobby", 1));
    auto *view = new QWidget(&window);
    window.videoView = view;
    canvas.show();

    SourceInfo sub = namedSource("src-1", "Renamed", 91);
    sub.stream_type = 1;
    sub.dev_id = 99;
    window.setSource(sub);
    QCOMPARE(window.sourceInfo.stream_type, 1);
    QCOMPARE(QString::fromLatin1(window.sourceInfo.name), QStringLiteral("Renamed"));
    QCOMPARE(window.titleText, QStringLiteral("3-Lobby"));
    QCOMPARE(window.sourceName, QStringLiteral("Lobby"));
    QCOMPARE(window.sourceDevId, 17);
    QVERIFY(view->isVisible());
}

QTEST_MAIN(TestUnitWindow)
#include "tst_unitwindow.moc"
