// Every close control the program draws, as it draws it (with the program's style sheet,
// and with none): the settings window, the crop frame, the background page, the split
// modes, a bound cell of the binding dialog, the scene, plan and subtitle editors, the
// KVM bar, and the matrix manager, its background dialog and its node list. Each is grabbed
// and its cross measured against the colour around it: at least 3:1, a cross and not a speck.
#include "core/globaldata.h"
#include "matrix/matrixbackgrounddlg.h"
#include "scenes/newplanframe.h"
#include "scenes/newsceneframe.h"
#include "settings/kvmcontrolform.h"
#include "settings/settinglayout.h"
#include "settings/sourcecropframe.h"
#include "wallsetup/allgridsettingframe.h"
#include "wallsetup/addmatrixnodedlg.h"
#include "wallsetup/cellframe.h"
#include "wallsetup/genmatrixwalldlg.h"
#include "wallsetup/walllayoutframe.h"
#include "wallsetup/wallosdwidget.h"

#include "artifacts.h"
#include "grabprobe.h"
#include "settingsfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The pages the pop-ups lie over are dark.
const QColor kPageColor(31, 35, 48);

// The pop-up `which` on holder and its close control (null when there is none).
QWidget *makePopup(const QString &which, QWidget *holder, QAbstractButton **close)
{
    QWidget *popup = nullptr;
    QString name;
    if (which == "settings window") {
        popup = new SettingLayout(holder);
        name = "exitBtn";
    } else if (which == "crop frame") {
        popup = new SourceCropFrame(holder);
        name = "ExBtn";
    } else if (which == "background page") {
        popup = new WallLayout(holder);
        name = "exitBtn";
    } else if (which == "split modes") {
        popup = new AllGridSettingFrame(holder);
        name = "btnExit";
    } else if (which == "bound cell") {
        auto *cell = new CellFrame(holder);
        cell->setNode(QStringLiteral("127.0.0.2"), QStringLiteral("Lobby"));
        popup = cell;
        name = "pushButton";
    } else if (which == "scene editor") {
        popup = new NewSceneFrame(holder);
        name = "newSFrameExBtn";
    } else if (which == "plan editor") {
        popup = new NewPlanFrame(holder);
        name = "newSFrameExBtn";
    } else if (which == "subtitle editor") {
        popup = new WallOsdWidget(holder);
        name = "newSFrameExBtn";
    } else if (which == "matrix manager" || which == "matrix background" || which == "matrix nodes") {
        // The dialogs, drawn inside the holder as they draw themselves in their windows.
        QDialog *dialog = which == "matrix manager"      ? static_cast<QDialog *>(new GenMatrixWallDlg(holder))
                          : which == "matrix background" ? static_cast<QDialog *>(new MatrixBackgroundDlg(7, holder))
                                                         : static_cast<QDialog *>(new AddMatrixNodeDlg(holder));
        dialog->setWindowFlags(Qt::Widget);
        popup = dialog;
        name = "closeCross";
    } else if (which == "KVM bar") {
        auto *bar = new KvmControlForm(holder);
        *close = bar->closeButton();
        return bar;
    }
    *close = popup ? popup->findChild<QAbstractButton *>(name) : nullptr;
    return popup;
}

} // namespace

class TestCloseControls : public QObject
{
    Q_OBJECT
    SettingsFixture m_fx;

private slots:
    void initTestCase() { useSourceTexts(); }

    void init() { QVERIFY(m_fx.setUp()); }

    void cleanup()
    {
        qApp->setStyleSheet(QString());
        QVERIFY(m_fx.tearDown());
    }

    void crossReads_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("programSheet");
        for (const char *which : {"settings window", "crop frame", "background page", "split modes", "bound cell",
                                  "scene editor", "plan editor", "subtitle editor", "KVM bar", "matrix manager",
                                  "matrix background", "matrix nodes"}) {
            QTest::addRow("%s", which) << QString(which) << true;
            QTest::addRow("%s, no style sheet", which) << QString(which) << false;
        }
    }

    void crossReads()
    {
        QFETCH(QString, which);
        QFETCH(bool, programSheet);
        if (programSheet) {
            // As the start-up loads it.
            GlobalData::instance()->loadStyleSheet();
            QVERIFY(!qApp->styleSheet().isEmpty());
        }
        std::unique_ptr<QWidget> holder(makeBackdrop(kPageColor, QSize(1280, 800)));
        QAbstractButton *close = nullptr;
        QWidget *popup = makePopup(which, holder.get(), &close);
        QVERIFY(popup && close);
        popup->setGeometry(which == "bound cell" ? QRect(100, 100, 240, 160) : holder->rect());
        holder->show();
        QVERIFY(QTest::qWaitForWindowExposed(holder.get()));
        flushEvents();
        QVERIFY(close->isVisible());
        const QImage shot = holder->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(keepArtifact(shot, QStringLiteral("close-%1%2.png").arg(which, programSheet ? "" : "-plain")));

        // Where the button draws its picture: the icon's square in the middle of the
        // button, off the button's own edges.
        const QRect button(close->mapTo(holder.get(), QPoint(0, 0)), close->size());
        const int side = qMin(qMin(close->iconSize().width(), close->iconSize().height()),
                              qMin(button.width(), button.height()) - 4);
        QRect area(0, 0, side, side);
        area.moveCenter(button.center());
        QColor back, ink;
        const double ratio = inkContrast(shot, area, &back, &ink);
        const QRect marked = inkBounds(shot, [&back](const QColor &c) { return contrastRatio(c, back) >= 3; }, area);
        const QString figure = QStringLiteral("%1: %2 on %3, %4:1, mark %5x%6 in %7x%8")
                                   .arg(which, ink.name(), back.name()).arg(ratio, 0, 'f', 2)
                                   .arg(marked.width()).arg(marked.height()).arg(area.width()).arg(area.height());
        qInfo().noquote() << figure;
        QVERIFY2(ratio >= 3, qPrintable(figure));
        // A cross over a good part of the picture's square.
        QVERIFY2(marked.width() * 3 >= area.width() && marked.height() * 3 >= area.height(), qPrintable(figure));
    }
};

QTEST_MAIN(TestCloseControls)
#include "tst_closecontrols.moc"
