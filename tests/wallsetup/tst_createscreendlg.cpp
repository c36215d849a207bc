// Creating a wall: the creation dialog on its own (id, name, board rules, the stored
// record) and the wall list page running it, then the binding dialog, through a
// scripted prompt; real SQLite files in a temporary folder.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "wallsetup/bindnodedlg.h"
#include "wallsetup/createscreendlg.h"
#include "wallsetup/outputwidget.h"
#include "widgets/maskwidget.h"

#include "artifacts.h"
#include "dbtestutil.h"
#include "hangguard.h"
#include "dialogprompt.h"
#include "logcapture.h"
#include "settingsfixture.h"
#include "testenv.h"
#include "wallrows.h"

#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

using Fields = QVector<std::pair<QString, QVariant>>;

// What a binding dialog was given: "id|board|rows|cols|unit width|unit height".
QString bindText(const BindNodeDlg *d)
{
    // The order of the six values must match the "binding" column of savedWall_data: a wall of 4
    // rows and 3 columns on board 51 reads "1|51|4|3|1920|1080".
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(d->wallId())
        .arg(d->nodeType())
        .arg(d->rows())
        .arg(d->cols())
        .arg(d->unitWidth())
        .arg(d->unitHeight());
}

// Indexes of the enabled items of the resolution choice.
QList<int> enabledResolutions(const CreateScreenDlg &dialog)
{
    // Single items can be disabled only because the combo box keeps them in a QStandardItemModel.
    // With another kind of model the cast gives null and the loop below would dereference it.
    auto *choice = dialog.findChild<QComboBox *>("strResolution");
    auto *model = qobject_cast<QStandardItemModel *>(choice->model());
    QList<int> enabled;
    for (int i = 0; i < choice->count(); ++i)
        if (model->item(i)->isEnabled())
            enabled << i;
    return enabled;
}

// An SQL expression that joins sixteen columns into one string, so that one comparison covers the
// whole record. Its order is that of the "wallRow" column in savedWall_data. In SQLite a NULL
// operand makes the whole || chain NULL, so a single unset column spoils the entire text instead
// of leaving a gap.
const char *kWallRow = "rows || '|' || cols || '|' || unitw || '|' || unith || '|' || hz || '|' || ledw || '|' || "
                       "ledh || '|' || grid_row || '|' || grid_col || '|' || place_id || '|' || grid_standard || '|' "
                       "|| grid_mode || '|' || node_type || '|' || audio_mode || '|' || protocol || '|' || name";

} // namespace

// Lets the alias travel through addColumn and QFETCH. The macro has to stand outside the unnamed
// namespace, and it needs the alias because the comma inside std::pair would split its argument.
Q_DECLARE_METATYPE(Fields)

class TestCreateScreenDlg : public QObject
{
    Q_OBJECT

    SettingsFixture m_fx;

    QStringList rows(const QString &sql) const { return m_fx.db->mainRows(sql); }

    // Runs the page's create button handler and lets the notices posted through
    // GlobalData arrive.
    void create(OutputWidget &page)
    {
        // click() runs the connected handler at once, so the prompt's answers and its look hook
        // have to be set before create() is called.
        page.findChild<QPushButton *>("wallButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_fx.prompt->dialogs.isEmpty(), 5000);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        useSourceTexts();
        GlobalData::instance();
    }

    // Qt Test calls this before every data row as well as every plain test, so each row starts
    // from its own fixture. If it fails, the test function is skipped.
    void init()
    {
        QVERIFY(m_fx.setUp());
    }

    // Runs after a failed test too, so a row that stops halfway still gets its fixture taken down.
    void cleanup()
    {
        QVERIFY(m_fx.tearDown());
    }

    // --- the dialog ---

    void idAndName_data()
    {
        QTest::addColumn<int>("highest"); // 0: no wall
        QTest::addColumn<int>("shownId");
        QTest::addColumn<QString>("name");
        QTest::newRow("empty wall table") << 0 << 1 << "屏组_1";
        QTest::newRow("highest 5") << 5 << 6 << "屏组_6";
        QTest::newRow("highest 98") << 98 << 99 << "屏组_99";
        // The id and the name part ways here: the name is built from 99 + 1 = 100, while the spin
        // box holds the id at 99.
        QTest::newRow("highest 99: the spin box tops out") << 99 << 99 << "屏组_100";
    }
    void idAndName()
    {
        QFETCH(int, highest);
        QFETCH(int, shownId);
        QFETCH(QString, name);
        // The extra wall 1 leaves a gap below the highest id. With walls 1 and 5, counting would
        // suggest 3 and the first free id would be 2; only highest plus one gives the expected 6.
        if (highest) {
            QCOMPARE(addWall(1), 0);
            QCOMPARE(addWall(highest), 0);
        }
        CreateScreenDlg dialog;
        // Moved off its first entry beforehand, so that the index 0 checked at the end shows
        // setMode() resetting the choice and not merely a fresh dialog.
        dialog.findChild<QComboBox *>("rowComboBox")->setCurrentIndex(4);
        dialog.setMode(WallData{}, 0);
        QCOMPARE(dialog.windowTitle(), QString("新建屏组"));
        auto *spin = dialog.findChild<QSpinBox *>("IDSpin");
        QVERIFY(!spin->isEnabled());
        QCOMPARE(spin->value(), shownId);
        QCOMPARE(dialog.findChild<QLineEdit *>("nameLineEdit")->text(), name);
        QCOMPARE(dialog.findChild<QComboBox *>("rowComboBox")->currentIndex(), 0);
    }

    void boardChoices()
    {
        CreateScreenDlg dialog;
        auto *board = dialog.findChild<QComboBox *>("nodeMode");
        QCOMPARE(board->count(), 4);
        for (int i = 0; i < 4; ++i) {
            // The codes are not in numeric order. Other tests choose boards by these positions: 0
            // is 51, 1 is 56, 2 is 53 and 3 is 57.
            const int code = QList<int>{51, 56, 53, 57}.at(i);
            QCOMPARE(board->itemData(i).toInt(), code);
            QCOMPARE(board->itemText(i), UIData::instance()->getModelName(code));
        }
        // The positions matter as well as the texts, because boardSwitchSetsResolutions names
        // resolutions by index: 2 is 3840x2160P60, and 0, 6 and 7 are the 1920x1080, 1280x720 and
        // 1024x768 entries.
        const QStringList resolutions{"1920x1080P60", "3840x2160P30", "3840x2160P60", "2560x1600P60",
                                      "2560x1440P60", "1920x1200P60", "1280x720P60",  "1024x768P60"};
        auto *choice = dialog.findChild<QComboBox *>("strResolution");
        QStringList texts;
        for (int i = 0; i < choice->count(); ++i)
            texts << choice->itemText(i);
        QCOMPARE(texts, resolutions);
    }

    void boardSwitchSetsResolutions_data()
    {
        QTest::addColumn<QList<int>>("boards"); // item indexes chosen in turn
        QTest::addColumn<QList<int>>("enabled");
        const QList<int> allBut2{0, 1, 3, 4, 5, 6, 7};
        // An empty list switches nothing, so this row shows the state the constructor leaves.
        QTest::newRow("51 at start") << QList<int>{} << allBut2;
        QTest::newRow("56") << QList<int>{1} << QList<int>{0, 6, 7};
        // Going back must enable 1, 3, 4 and 5 again, which board 56 had disabled; the last row
        // checks the opposite way, from everything enabled down to three.
        QTest::newRow("56, then 51") << QList<int>{1, 0} << allBut2;
        QTest::newRow("53") << QList<int>{2} << allBut2;
        QTest::newRow("57") << QList<int>{3} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("57, then 56") << QList<int>{3, 1} << QList<int>{0, 6, 7};
    }
    void boardSwitchSetsResolutions()
    {
        QFETCH(QList<int>, boards);
        QFETCH(QList<int>, enabled);
        CreateScreenDlg dialog;
        for (int index : boards)
            dialog.findChild<QComboBox *>("nodeMode")->setCurrentIndex(index);
        QCOMPARE(enabledResolutions(dialog), enabled);
    }

    // Every wall the dialog can make, from 1 x 1 to 20 x 20 screens of each resolution,
    // reads back as stored: the bound on a stored wall's sizes cuts none of them.
    void everyWallItMakesReadsBack()
    {
        // Has to exist before the first wall is read, since the count at the end covers the
        // messages of the whole loop.
        LogCapture log;
        auto *probe = new CreateScreenDlg;
        const int resolutions = probe->findChild<QComboBox *>("strResolution")->count();
        const int sides = probe->findChild<QComboBox *>("rowComboBox")->count();
        QCOMPARE(probe->findChild<QComboBox *>("colComboBox")->count(), sides);
        delete probe;
        for (int resolution = 0; resolution < resolutions; ++resolution) {
            // Only the two ends are tried: index 0 is one screen and the last index is 20. The
            // largest wall is 20 x 3840 = 76800 wide and 20 x 2160 = 43200 high. Eight resolutions
            // with two sides make 16 walls, which share one table and so take ids 1 to 16, well
            // below the limit of 99.
            for (int side : {0, sides - 1}) {
                CreateScreenDlg dialog;
                dialog.setMode(WallData{}, 0);
                dialog.findChild<QComboBox *>("rowComboBox")->setCurrentIndex(side);
                dialog.findChild<QComboBox *>("colComboBox")->setCurrentIndex(side);
                dialog.findChild<QComboBox *>("strResolution")->setCurrentIndex(resolution);
                dialog.onAdd();
                // Asked explicitly because an accepted dialog alone does not prove a stored
                // record; existingIdStillAccepts shows the two differing.
                QVERIFY(dialog.stored());
                const WallData made = dialog.wallData();
                WallData read;
                QCOMPARE(SQLiteDB::WallTable().getOne(made.id, read), 0);
                const auto sizes = [](const WallData &w) {
                    return QVector<int>{w.rows, w.cols, w.unitw, w.unith, w.ledw, w.ledh};
                };
                QCOMPARE(sizes(read), sizes(made));
            }
        }
        QCOMPARE(log.count(QStringLiteral("stored sizes")), 0);
    }

    // The record "保存" stores, through the page (empty wall table, so id 1), and the
    // binding dialog it then opens for that wall.
    void savedWall_data()
    {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("wallRow");
        QTest::addColumn<int>("cells");
        QTest::addColumn<QString>("cellSize");
        QTest::addColumn<QString>("binding");
        // The combo values are indexes, so 3 and 2 mean 4 rows and 3 columns. The total size
        // follows as 3 x 1920 = 5760 by 4 x 1080 = 4320, and the cells as 4 x 3 = 12.
        QTest::newRow("4 rows, 3 columns of 1920x1080P60")
            << Fields{{"rowComboBox", 3}, {"colComboBox", 2}, {"strResolution", "1920x1080P60"}}
            << "4|3|1920|1080|60|5760|4320|4|3|1|1|0|51|0|0|屏组_1" << 12 << "1920|1080" << "1|51|4|3|1920|1080";
        // The fields rely on being applied in order, with nodeMode listed twice. Board 57 is the
        // one that enables this resolution; the switch to 56 then disables the item but does not
        // deselect it, so it is what gets stored.
        QTest::newRow("3840x2160P60 under 57 stays current on 56")
            << Fields{{"nodeMode", 3}, {"strResolution", "3840x2160P60"}, {"nodeMode", 1}}
            << "1|1|3840|2160|60|3840|2160|1|1|1|1|0|56|0|0|屏组_1" << 1 << "3840|2160" << "1|56|1|1|3840|2160";
        // The two 1s before the name are the audio mode and the protocol, which are 0 in the other
        // rows.
        QTest::newRow("video only over tcp")
            << Fields{{"audioMode", "只开视频"}, {"comboBox", "tcp"}, {"nameLineEdit", "Hall"}}
            << "1|1|1920|1080|60|1920|1080|1|1|1|1|0|51|1|1|Hall" << 1 << "1920|1080" << "1|51|1|1|1920|1080";
        // 1 + 100 x 3 bytes: cut to 1 + 84 x 3 = 253, never inside a character.
        const QString longName = "a" + QString(100, QChar(0x5C4F));
        // left(85) counts characters, not bytes: the "a" and 84 three-byte characters. One more
        // would need 256 bytes.
        QTest::newRow("a name over 255 bytes")
            << Fields{{"nameLineEdit", longName}} << "1|1|1920|1080|60|1920|1080|1|1|1|1|0|51|0|0|" + longName.left(85)
            << 1 << "1920|1080" << "1|51|1|1|1920|1080";
    }
    void savedWall()
    {
        QFETCH(Fields, fields);
        QFETCH(QString, wallRow);
        QFETCH(int, cells);
        QFETCH(QString, cellSize);
        QFETCH(QString, binding);
        OutputWidget page;
        QStringList bound;
        // The text is taken while the dialog is running, as the test has no dialog to ask
        // afterwards. The lambda refers to a local list, so it must not be called once this
        // function has returned.
        m_fx.prompt->look = [&bound](QDialog *d) {
            if (auto *bind = qobject_cast<BindNodeDlg *>(d))
                bound << bindText(bind);
        };
        // Only the creation dialog gets a scripted answer; the binding dialog is just recorded by
        // the hook above.
        m_fx.prompt->answers = {DialogPrompt::Answer{fields, "m_addBtn", true}};
        create(page);

        QCOMPARE(m_fx.prompt->dialogs, (QStringList{"CreateScreenDlg", "BindNodeDlg"}));
        QCOMPARE(bound, QStringList{binding});
        QCOMPARE(rows(QStringLiteral("SELECT %1 FROM dp_wall WHERE id = 1").arg(kWallRow)), QStringList{wallRow});
        // One node row is expected per cell, each with an empty ip.
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_node WHERE wall_id = 1 AND ip = ''"),
                 QStringList{QString::number(cells)});
        // DISTINCT folds equal sizes together, so a single result row proves that all cells have
        // the same size.
        QCOMPARE(rows("SELECT DISTINCT width || '|' || height FROM dp_wall_node WHERE wall_id = 1"),
                 QStringList{cellSize});
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_audiostate WHERE wall_id = 1"), QStringList{"1"});
        QCOMPARE(rows("SELECT u.name FROM dp_user_wall uw JOIN dp_user u ON u.id = uw.user_id WHERE uw.wall_id = 1"),
                 QStringList{"admin"});
        // Polled because the list may fill only after the handler has returned.
        QTRY_COMPARE_WITH_TIMEOUT(page.table()->rowCount(), 1, kHangGuardMs);
        QVERIFY(UIData::instance()->getWallsChanged());
        QVERIFY(m_fx.prompt->shown.isEmpty());
    }

    // Whatever the creation dialog ends with when it stored nothing, the page opens no
    // binding dialog; an accepted end still reloads the list and sets the flag.
    void nothingStored_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QStringList>("walls");
        // The id cannot go past 99, so the new wall collides with the stored one. The flag is
        // still expected, as the dialog ends accepted.
        QTest::newRow("highest id 99: the id exists")
            << "99" << "m_addBtn" << QStringList{"提示|屏组已存在"} << true << QStringList{"99|w99"};
        QTest::newRow("the wall table fails")
            << "fail" << "m_addBtn" << QStringList{"提示|保存失败"} << true << QStringList();
        // Here the same notice is expected twice and the flag stays unset, unlike in the two rows
        // above.
        QTest::newRow("highest id unreadable")
            << "unreadable" << "m_addBtn" << QStringList{"提示|数据出错", "提示|数据出错"} << false << QStringList();
        QTest::newRow("cancel") << "" << "m_cancelBtn" << QStringList() << false << QStringList();
    }
    void nothingStored()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, button);
        QFETCH(QStringList, shown);
        QFETCH(bool, flag);
        QFETCH(QStringList, walls);
        if (fixture == "99") {
            WallData wall = wall2x2(99, "w99");
            QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
        } else if (fixture == "fail") {
            QVERIFY(TempDb::makeTableFail(m_fx.db->mainPath(), "dp_wall"));
        } else if (fixture == "unreadable") {
            // Renaming makes queries on dp_wall fail while keeping the table itself. It must come
            // before the page is built, and the name is put back after create() because the checks
            // below select from dp_wall.
            QCOMPARE(m_fx.db->mainExec("ALTER TABLE dp_wall RENAME TO dp_wall_away"), 0);
        }
        OutputWidget page;
        m_fx.prompt->answers = {DialogPrompt::Answer{{}, button, true}};
        create(page);
        if (fixture == "unreadable")
            QCOMPARE(m_fx.db->mainExec("ALTER TABLE dp_wall_away RENAME TO dp_wall"), 0);

        QCOMPARE(m_fx.prompt->dialogs, QStringList{"CreateScreenDlg"});
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.prompt->shown, shown, 3000);
        QCOMPARE(UIData::instance()->getWallsChanged(), flag);
        QCOMPARE(rows("SELECT id || '|' || name FROM dp_wall"), walls);
        // Wall 99 is left out because it belongs to the fixture; any other node row would be a
        // leftover of a save that did not happen.
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_node WHERE wall_id <> 99"), QStringList{"0"});
        QCOMPARE(page.table()->rowCount(), walls.size());
    }

    // The dialog's own answer after an existing id: accepted, the record held, nothing
    // stored.
    void existingIdStillAccepts()
    {
        WallData wall = wall2x2(99, "w99");
        QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
        CreateScreenDlg dialog;
        dialog.setMode(WallData{}, 0);
        // Index 2 means 3 rows, which differs from the 2 rows of the stored wall. That lets the
        // checks tell the record held by the dialog from the untouched one in the table.
        m_fx.prompt->answers = {DialogPrompt::Answer{{{"rowComboBox", 2}}, "m_addBtn", true}};
        QCOMPARE(Prompt::current()->exec(&dialog), int(QDialog::Accepted));
        QCOMPARE(dialog.wallData().id, 99);
        QCOMPARE(dialog.wallData().rows, 3);
        QVERIFY(!dialog.stored());
        QCOMPARE(rows("SELECT rows FROM dp_wall"), QStringList{"2"});
    }

    // The list with two walls and the creation dialog running over it under the mask,
    // kept as a picture; the probes check the dialog's place, size and background and the
    // shade of the mask.
    void screenshotOfCreation()
    {
        WallData a = wall2x2(1, "Hall");
        WallData b = wall2x2(2, "Lobby");
        // Unequal sides make the "2x3" checked below show that rows come before columns.
        b.rows = 2;
        b.cols = 3;
        QCOMPARE(SQLiteDB::WallTable().insertOne(&a), 0);
        QCOMPARE(SQLiteDB::WallTable().insertOne(&b), 0);
        OutputWidget page;
        page.resize(1165, 591);
        page.move(0, 0);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The rows must be in place before the plain colour is sampled, so that the mask is the
        // only change between the two samples.
        QTRY_COMPARE_WITH_TIMEOUT(page.table()->rowCount(), 2, kHangGuardMs);
        for (int row = 0; row < 2; ++row)
            QCOMPARE(page.table()->rowHeight(row), 48);
        QCOMPARE(page.table()->item(1, 2)->text(), QString("2x3"));

        // A point of the table below the rows, plain without the mask.
        const QPoint probe = page.table()->mapTo(&page, QPoint(150, page.table()->height() - 20));
        const QColor plain = page.grab().toImage().pixelColor(probe);

        // Filled in by the hook and checked after create(), because a failing QVERIFY inside the
        // lambda would leave only the lambda and not the test.
        QImage shot;
        QRect dialogRect;
        QColor dialogBg, shaded;
        bool masked = false;
        bool exposed = false;
        m_fx.prompt->look = [&](QDialog *d) {
            if (!qobject_cast<CreateScreenDlg *>(d))
                return;
            d->show();
            exposed = QTest::qWaitForWindowExposed(d);
            // pos() is where the dialog was placed; geometry() leaves out the frame.
            dialogRect = QRect(d->pos(), d->size());
            auto *mask = page.window()->findChild<MaskWidget *>();
            masked = mask && mask->isVisible();
            // grab() renders the page and its child widgets but not a separate window, so the
            // dialog is grabbed on its own and painted in below.
            shot = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
            shaded = shot.pixelColor(probe);
            const QImage dialogImage = d->grab().toImage();
            dialogBg = dialogImage.pixelColor(3, 3);
            QPainter painter(&shot);
            // Both positions are in screen coordinates; their difference is the dialog's place
            // within the page picture.
            painter.drawImage(d->pos() - page.pos(), dialogImage);
        };
        m_fx.prompt->answers = {DialogPrompt::Answer{{}, "m_cancelBtn", true}};
        create(page);
        QVERIFY(exposed);
        QVERIFY(keepArtifact(shot, "walllist_create.png"));

        const int w = GlobalData::instance()->screenWidth();
        const int h = GlobalData::instance()->screenHeight();
        // Multiplying before dividing keeps the rounding small: a width of 1366 gives 1092, where
        // 1366 / 10 * 8 would give 1088. On a 1920x1080 screen the dialog is 1536x864 at (192,
        // 108), which leaves a tenth free on every side.
        QCOMPARE(dialogRect.size(), QSize(w * 8 / 10, h * 8 / 10));
        QCOMPARE(dialogRect.topLeft(), QPoint(w / 10, h / 10));
        QCOMPARE(dialogBg, QColor(UIData::instance()->getDialogBgColor()));
        QVERIFY(masked);
        QVERIFY2(shaded != plain, qPrintable(shaded.name() + " " + plain.name()));
        // The mask goes with the dialog.
        QVERIFY(!page.window()->findChild<MaskWidget *>()->isVisible());
    }
};

// Supplies a main() with the application object that widgets need. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCreateScreenDlg)
#include "tst_createscreendlg.moc"
