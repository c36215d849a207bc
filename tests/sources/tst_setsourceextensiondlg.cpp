// The extension offset dialog: what it shows, what "确定" stores and hands back, what
// "退出" leaves alone, empty fields, the ranges, a failing table write, and a picture
// of the dialog for CI.
#include "sources/setsourceextensiondlg.h"

#include "core/globaldata.h"
#include "core/prompt.h"

#include "artifacts.h"
#include "dbtestcase.h"
#include "grabprobe.h"
#include "hangguard.h"
#include "testenv.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// Stands in for the message box while the tests run. It answers at once with Ok, so no modal box
// waits for a click, and it keeps what was asked so a test can check it afterwards.
class RecordingPrompt : public Prompt
{
public:
    QMessageBox::StandardButton information(const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton,
                                            QMessageBox::StandardButton) override
    {
        // Each call becomes three strings: title, text and the button mask as a decimal number.
        // The two unnamed StandardButton arguments are not recorded.
        calls << QStringList{title, text, QString::number(int(buttons))};
        return QMessageBox::Ok;
    }
    QList<QStringList> calls;
};

// Formats Ok the same way RecordingPrompt formats its mask, so both sides compare as strings:
// 0x400 becomes "1024".
QString okButton()
{
    return QString::number(int(QMessageBox::Ok));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, on one instance, so m_prompt is
// shared by the tests. They compare the entire dp_source_extension table with storedRows(), which
// means each one needs it to be empty at its start and inserts its own rows.
class TestSetSourceExtensionDlg : public DbTestCase
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> m_env;
    RecordingPrompt m_prompt;

    // Folds each row into one string, such as "src-1|120|0", so a whole table compares as a string
    // list. Sorting by id makes the result independent of insertion order.
    QStringList storedRows() const { return rows("SELECT id || '|' || rel_pos_x || '|' || rel_pos_y FROM dp_source_extension ORDER BY id"); }

    // The name is the widget's objectName. findChild returns null for an unknown name, and the
    // tests use the result directly, so a rename in the form must be repeated here.
    static QSpinBox *spin(QDialog &dlg, const char *name) { return dlg.findChild<QSpinBox *>(name); }
    static QPushButton *button(QDialog &dlg, const char *name) { return dlg.findChild<QPushButton *>(name); }

    // Replaces whatever the field holds by typed keys, as the operator would.
    static void typeInto(QSpinBox *box, const QString &keys)
    {
        // Select all, then Backspace, empties the field before typing. Real key events pass
        // through the spin box's validator key by key, which setValue() would bypass. Empty keys
        // leave the field blank.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        if (!keys.isEmpty())
            QTest::keyClicks(box, keys);
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->isValid());
        Prompt::install(&m_prompt);
        GlobalData::instance();
    }
    void cleanupTestCase()
    {
        // The installed pointer refers to a member of this object, so it is taken out before that
        // member is destroyed.
        Prompt::install(nullptr);
        m_env.reset();
    }

    void formShowsTheCallersOffsets()
    {
        QCOMPARE(exec("INSERT INTO dp_source_extension (id, rel_pos_x, rel_pos_y) VALUES ('src-1', 120, 0)"), 0);
        // The dialog receives the addresses of these two variables. Declaring them before it makes
        // them outlive it.
        int x = 120, y = 0;
        SetSourceExtensionDlg dlg("src-1", &x, &y);
        QCOMPARE(dlg.objectName(), QString("SetSourceExtensionDlg"));
        QCOMPARE(dlg.size(), QSize(537, 169));
        QCOMPARE(dlg.windowTitle(), QString("信号扩展屏设置"));
        QCOMPARE(spin(dlg, "spinBox")->value(), 120);
        QCOMPARE(spin(dlg, "spinBox_2")->value(), 0);
        QCOMPARE(spin(dlg, "spinBox")->maximum(), 38400);
        QCOMPARE(spin(dlg, "spinBox_2")->maximum(), 21600);
        QCOMPARE(spin(dlg, "spinBox")->minimum(), 0);
        QCOMPARE(spin(dlg, "spinBox_2")->minimum(), 0);
        auto *title = dlg.findChild<QLabel *>("label_3");
        QCOMPARE(title->text(), QString("显示偏移位置(扩展屏)"));
        QCOMPARE(title->alignment(), Qt::AlignCenter);
        QCOMPARE(dlg.findChild<QLabel *>("label")->text(), QString("坐标X"));
        QCOMPARE(dlg.findChild<QLabel *>("label_2")->text(), QString("坐标Y"));
        QCOMPARE(button(dlg, "pushButton_3")->text(), QString("确定"));
        QCOMPARE(button(dlg, "pushButton_4")->text(), QString("退出"));
        QVERIFY(dlg.findChild<QLayout *>("horizontalLayout_3"));
    }

    void submitStoresAndHandsBack()
    {
        // The second row shows that saving src-1 leaves other ids alone.
        QCOMPARE(exec("INSERT INTO dp_source_extension (id, rel_pos_x, rel_pos_y) VALUES ('src-1', 120, 0),"
                      " ('src-2', 5, 6)"),
                 0);
        int x = 120, y = 0;
        SetSourceExtensionDlg dlg("src-1", &x, &y);
        // open() returns immediately, where exec() would block in its own event loop and the
        // typing below would never be reached.
        dlg.open();
        typeInto(spin(dlg, "spinBox"), "1920");
        typeInto(spin(dlg, "spinBox_2"), "0");
        QTest::mouseClick(button(dlg, "pushButton_3"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(!dlg.isVisible());
        QCOMPARE(x, 1920);
        QCOMPARE(y, 0);
        QCOMPARE(storedRows(), QStringList({"src-1|1920|0", "src-2|5|6"}));
        QVERIFY(m_prompt.calls.isEmpty());
    }

    void quitChangesNothing()
    {
        QCOMPARE(exec("INSERT INTO dp_source_extension (id, rel_pos_x, rel_pos_y) VALUES ('src-1', 120, 0)"), 0);
        int x = 120, y = 0;
        SetSourceExtensionDlg dlg("src-1", &x, &y);
        dlg.open();
        // Both fields are changed first, so an unwanted store or hand-back on quitting would show
        // up below.
        typeInto(spin(dlg, "spinBox"), "700");
        typeInto(spin(dlg, "spinBox_2"), "800");
        QTest::mouseClick(button(dlg, "pushButton_4"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!dlg.isVisible());
        QCOMPARE(x, 120);
        QCOMPARE(y, 0);
        QCOMPARE(storedRows(), QStringList({"src-1|120|0"}));
    }

    void emptyFieldKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("X cleared") << "spinBox";
        QTest::newRow("Y cleared") << "spinBox_2";
    }
    void emptyFieldKeepsTheDialogOpen()
    {
        QFETCH(QString, field);
        // Calls recorded by an earlier data row or test would upset the count of exactly one
        // below.
        m_prompt.calls.clear();
        QCOMPARE(exec("INSERT INTO dp_source_extension (id, rel_pos_x, rel_pos_y) VALUES ('src-1', 120, 0)"), 0);
        int x = 120, y = 0;
        SetSourceExtensionDlg dlg("src-1", &x, &y);
        dlg.open();
        typeInto(spin(dlg, "spinBox"), "300");
        typeInto(spin(dlg, "spinBox_2"), "400");
        typeInto(spin(dlg, field.toLatin1().constData()), QString());
        QTest::mouseClick(button(dlg, "pushButton_3"), Qt::LeftButton);
        // The box is posted to the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.calls.size(), 1, kHangGuardMs);
        QCOMPARE(m_prompt.calls.at(0), QStringList({"提示", "坐标X和坐标Y不能为空!", okButton()}));
        QVERIFY(dlg.isVisible());
        QCOMPARE(x, 120);
        QCOMPARE(y, 0);
        QCOMPARE(storedRows(), QStringList({"src-1|120|0"}));
        // Filled again, it goes through.
        typeInto(spin(dlg, field.toLatin1().constData()), "9");
        // The refilled field now holds 9 and the other still has its 300 or 400. The count staying
        // at 1 shows that no second message had been recorded by then.
        QTest::mouseClick(button(dlg, "pushButton_3"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(m_prompt.calls.size(), 1);
    }

    void valuesBeyondTheRangeCannotBeTyped_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("shown");
        // The validator refuses the key that would pass the maximum and keeps what came before.
        // After 4000, another 0 would make 40000, above 38400, so 4000 remains. Typing exactly
        // 38400 is accepted in full.
        QTest::newRow("X 40000") << "spinBox" << "40000" << 4000;
        QTest::newRow("X 38401") << "spinBox" << "38401" << 3840;
        QTest::newRow("X 38400") << "spinBox" << "38400" << 38400;
        QTest::newRow("Y 21601") << "spinBox_2" << "21601" << 2160;
        QTest::newRow("Y 30000") << "spinBox_2" << "30000" << 3000;
        QTest::newRow("Y 21600") << "spinBox_2" << "21600" << 21600;
        // With a minimum of 0 the minus sign is refused, and the 5 after it is taken alone.
        QTest::newRow("X minus") << "spinBox" << "-5" << 5;
    }
    void valuesBeyondTheRangeCannotBeTyped()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, shown);
        int x = 0, y = 0;
        SetSourceExtensionDlg dlg("src-1", &x, &y);
        dlg.open();
        QSpinBox *box = spin(dlg, field.toLatin1().constData());
        typeInto(box, typed);
        QCOMPARE(box->value(), shown);
        QTest::mouseClick(button(dlg, "pushButton_3"), Qt::LeftButton);
        // The row's field name selects which of the two handed-back variables must hold the shown
        // value.
        QCOMPARE(field == "spinBox" ? x : y, shown);
    }

    // The caller keeps the new offsets even when the table cannot take them.
    void failedWriteStillCloses()
    {
        QCOMPARE(exec("INSERT INTO dp_source_extension (id, rel_pos_x, rel_pos_y) VALUES ('src-1', 120, 0)"), 0);
        // The row has to be inserted before the table is made to fail. Afterwards x holds 1920
        // while the stored row still reads 120.
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_source_extension"));
        int x = 120, y = 0;
        SetSourceExtensionDlg dlg("src-1", &x, &y);
        dlg.open();
        typeInto(spin(dlg, "spinBox"), "1920");
        QTest::mouseClick(button(dlg, "pushButton_3"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(!dlg.isVisible());
        QCOMPARE(x, 1920);
        QCOMPARE(y, 0);
        QCOMPARE(storedRows(), QStringList({"src-1|120|0"}));
    }

    // The stored id is cut to the 39 bytes of its field.
    void longIdIsCut()
    {
        // The letters are ASCII, so bytes and characters count alike: 50 go in and 39 are stored.
        const QString id = QString(50, QChar('k'));
        int x = 1, y = 2;
        SetSourceExtensionDlg dlg(id, &x, &y);
        dlg.open();
        QTest::mouseClick(button(dlg, "pushButton_3"), Qt::LeftButton);
        // No row was inserted beforehand, so this one comes from the dialog, with the untouched
        // starting values 1 and 2.
        QCOMPARE(storedRows(), QStringList({QString(39, QChar('k')) + "|1|2"}));
    }

    void screenshot()
    {
        int x = 120, y = 0;
        SetSourceExtensionDlg dlg("src-1", &x, &y);
        dlg.show();
        // Waiting for exposure and then flushing events lets layout and painting settle before the
        // grab.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        flushEvents();
        const QImage picture = dlg.grab().toImage();
        QVERIFY(keepArtifact(picture, "setsourceextensiondlg.png"));
        // Checked after the picture is kept, so a wrong size still leaves an image to look at. The
        // image size counts device pixels, so 537 by 169 holds at a pixel ratio of 1.
        QCOMPARE(picture.size(), QSize(537, 169));
        // The rows stand in the form's order, top to bottom, inside the dialog.
        const QRect label = dlg.findChild<QLabel *>("label_3")->geometry();
        const QRect xRow = spin(dlg, "spinBox")->geometry();
        const QRect yRow = spin(dlg, "spinBox_2")->geometry();
        const QRect ok = button(dlg, "pushButton_3")->geometry();
        const QRect quit = button(dlg, "pushButton_4")->geometry();
        // geometry() is relative to the parent widget, so these comparisons, and the one with
        // dlg.rect(), rely on the widgets being direct children of the dialog.
        QVERIFY(label.bottom() < xRow.top());
        QVERIFY(xRow.bottom() < yRow.top());
        QVERIFY(yRow.bottom() < ok.top());
        QVERIFY(ok.right() < quit.left());
        QVERIFY(dlg.rect().contains(quit));
        dlg.close();
    }
};

// Generates main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSetSourceExtensionDlg)
#include "tst_setsourceextensiondlg.moc"
