// The page base: identity fields and the command signals, in the order and with the
// arguments the page stack wires by name.
#include "wall/wallwidget.h"

#include "metasignals.h"

#include <QtTest>

class TestWallWidget : public QObject
{
    Q_OBJECT
private slots:
    void identity();
    void signalsInOrder();
};

void TestWallWidget::identity()
{
    WallWidget view;
    QCOMPARE(view.wallType, 0);
    QCOMPARE(view.wallId, 0);
    QCOMPARE(view.polling, 0);
}

void TestWallWidget::signalsInOrder()
{
    QCOMPARE(declaredSignals(WallWidget::staticMetaObject), QStringList({
                        "signalSetMatrixDiv(int,int,int,int)",
                        "signalSetMatrixNext(int,int,int)",
                        "signalSetWallGrid(int,int,GridSettingData,QVector<QRect>&,QVector<MarkInfo>&)",
                        "signalGetCurrentNode(QString,int)",
                        "signalSetBackground(int,int,QString,QString,QString)",
                        "signalClearBackground(int,int,QString)",
                        "signalCallScene(int,int,int)",
                        "signalApplyScene(int,int,int)",
                        "signalSaveScene(int,int,int)",
                        "signalDeleteScene(int,int,int)",
                        "signalApplyPlan(int,int,int)",
                        "signalDragSignalEnd(int,int,QRect,char*,int)",
                        "signalCleanScreen(QWidget*)",
                        "signalCleanAllScreen(QWidget*)",
                        "signalHideAllScreen(QWidget*)",
                        "signalOpenAllScreen(QWidget*)",
                        "signalToTop(QWidget*,int)",
                        "signalOpenAudio(int,int)",
                        "signalAudioChange(int,int,int,int)",
                        "signalGetAudioData(int,int,int,int,int,QString)",
                        "signalAudioModeChange(int,int,int)",
                        "signalGetAudioModeData(int,int,int)",
                        "signalStopPollScenes(int,int)",
                        "signalCallPreLayout(int,int)",
                        "signalPreLayoutSelect(int,int,int)",
                    }));
}

QTEST_MAIN(TestWallWidget)
#include "tst_wallwidget.moc"
