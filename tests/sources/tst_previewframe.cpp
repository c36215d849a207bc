// The preview strip against the real source table and stream registry, with the plain
// view stand-in: tile size by direction, paging over a fixed set of tiles, search, the
// stream type of encoder and camera tiles, the delayed first start, pressing a tile,
// the drag payload from real mouse events, teardown, and a screenshot of a strip fed by
// fake encoders on 127.0.0.x:9705.
#include "sources/previewframe.h"
#include "sources/previewitemwidget.h"
#include "sources/siganllistwidget.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dboperation.h"
#include "db/sourcetable.h"
#include "db/usertable.h"
#include "preview/videoclientmanager.h"
#include "preview/videoview.h"
#include "widgets/myqbutton.h"
#include "widgets/myqlabel.h"

#include "artifacts.h"
#include "dbtestutil.h"
#include "fakeencoder.h"
#include "hangguard.h"
#include "logcapture.h"
#include "netns.h"
#include "plainvideoviews.h"
#include "sourcerows.h"
#include "stdoutcapture.h"
#include "streamgen.h"
#include "threadcount.h"
#include "viewenv.h"

#include <QApplication>
#include <QLayout>
#include <QListWidgetItem>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace SQLiteDB;

namespace {

// An encoder channel on its own loopback address, previewed directly (not relayed).
DataQRM_Source_DevInfo encoderSource(int number)
{
    // The number appears in the id, the name and the address: source 3 is "enc-3", "Source 3" at
    // 127.0.0.23. Tests that start a fake encoder depend on this address rule.
    const QByteArray n = QByteArray::number(number);
    DataQRM_Source_DevInfo row = encoderChannelRow("enc-" + n, "Source " + n, "127.0.0." + QByteArray::number(20 + number),
                                                   number);
    row.b_server = 0;
    return row;
}

// A camera stream whose address refuses connections: it registers, and never plays.
DataQRM_Source_DevInfo cameraSource(int number)
{
    // Named like an encoder source, so lists of names read the same whichever type a number has.
    // Only the id prefix "cam-" and type 5 set it apart, and each of its two streams has its own
    // url.
    const QByteArray n = QByteArray::number(number);
    DataQRM_Source_DevInfo row = encoderChannelRow("cam-" + n, "Source " + n, "127.0.0.60", number);
    row.type = 5;
    row.b_server = 0;
    SET_SOURCE_TEXT(row.media_url, "rtsp://127.0.0.60:1/main");
    SET_SOURCE_TEXT(row.sub_media_url, "rtsp://127.0.0.60:1/sub");
    return row;
}

// Encodes 10 frames of one flat colour, so that any point of a tile can be sampled. The result is
// empty if the generator could not be set up.
QList<FakeEncoderPicture> colourClip(const YuvColour &colour)
{
    StreamGen gen({QStringLiteral("libx264"), 256, 144, 25, 10});
    if (!gen.isValid())
        return {};
    const QList<StreamGen::Packet> packets =
        gen.encodeClip(10, [&](AVFrame *frame, int) { fillBlocks(frame, {colour}, 1, 1); });
    return FakeEncoder::pictures(packets, 0, 25, 256, 144);
}

// The strip hides unused tiles and keeps them in the list, so tileCount() does not tell how many
// sources are on show. The names are read from the labels, which is what a user sees.
QStringList shownNames(const PreviewFrame &strip)
{
    QStringList names;
    for (int row = 0; row < strip.tileCount(); ++row)
        if (!strip.listWidget()->item(row)->isHidden())
            names.append(strip.labelAt(row)->text());
    return names;
}

// QTest::mouseMove() takes no button, so drags are built by hand. For a move, button is NoButton
// and the held button goes into buttons. sendEvent() returns after the event was handled, so
// signals emitted directly can be checked on the next line.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The drag block holds picture bytes, not a C string: QCOMPARE on two char pointers would
// compare them with strcmp, so buffers are checked as addresses.
static const void *address(const char *buffer)
{
    return buffer;
}

// What the strip's drag signals carried (char* has no meta-type for QSignalSpy).
struct DragRecord
{
    const void *buffer = nullptr;
    // -1 marks a record that was never filled, since 0 is a real length: it means "no picture".
    int size = -1;
    QSize tileSize;
};

// The lambdas hold this, so a recorder must not be copied or moved, and it has to exist for as
// long as drag events are sent to the strip.
struct DragRecorder
{
    QList<DragRecord> starts;
    QList<DragRecord> ends;

    explicit DragRecorder(PreviewFrame *strip)
    {
        QObject::connect(strip, &PreviewFrame::dragStart, strip,
                         [this](char *buffer, int size, QSize tile) { starts.append({buffer, size, tile}); });
        // dragEnd carries no tile size, so the record gets an invalid QSize in its place.
        QObject::connect(strip, &PreviewFrame::dragEnd, strip,
                         [this](char *buffer, int size) { ends.append({buffer, size, QSize()}); });
    }
};

// The name label: 24 design pixels at the screen's size ratio.
int labelHeight()
{
    // The cast cuts the fraction off. At ratio 1 the label takes 24 of the 140 pixels of a tile's
    // height and leaves 116 for the picture.
    return static_cast<int>(24 * GlobalData::instance()->sizeRatio());
}

// Counts the views of the whole process, not those of one strip. Exact comparisons work because
// each test row begins with none registered.
int registrations()
{
    return VideoClientManager::instance()->viewCount();
}

} // namespace

// Drives a real PreviewFrame over a database that is new for every test and data row. The strip is
// local to each test and so is gone before cleanup() waits for its streams to end; tests check the
// tiles on one side and the registrations in VideoClientManager on the other.
class TestPreviewFrame : public QObject
{
    Q_OBJECT
private:
    // The environment and the plain views last for the whole run, the database for one row. The
    // views are set up after the environment and must go before it.
    std::unique_ptr<ViewEnv> m_env;
    std::unique_ptr<PlainVideoViews> m_views;
    std::unique_ptr<FreshDb> m_db;

    void addAdmin()
    {
        UserInfo admin{};
        std::strcpy(admin.name, "admin");
        // A failed QCOMPARE in a helper returns from the helper only. The failure is recorded, and
        // init() still goes on.
        QCOMPARE(UserTable().insertAdmin(&admin), 0);
    }
    // Both ends are included, and a range such as 1 to 0 adds nothing. Source numbers start at 1,
    // so the default camera number 0 means that all are encoders.
    void addSources(int first, int last, int cameraNumber = 0)
    {
        for (int number = first; number <= last; ++number) {
            const DataQRM_Source_DevInfo row = number == cameraNumber ? cameraSource(number) : encoderSource(number);
            QCOMPARE(SourceTable().add(&row, 0), 0);
        }
    }
    // The builder's calls, in its order; the start timer is stopped unless asked for.
    static std::unique_ptr<PreviewFrame> makeStrip(int perPage = 5, int direction = 0, QSize frame = {1000, 150},
                                                   bool keepTimer = false)
    {
        auto strip = std::make_unique<PreviewFrame>();
        // The timer already runs when the constructor returns. Stopped here, before any event is
        // processed, it cannot start previews at a moment the test did not choose; tests that need
        // them call startVisiblePreviews().
        if (!keepTimer)
            strip->startTimer()->stop();
        strip->setItemStyle(QStringLiteral("#ffffff"), QStringLiteral("#c0c0c0"), 14, 0);
        strip->setFrameSize(frame.width(), frame.height());
        strip->setDirection(direction);
        strip->setShowItemNum(perPage);
        strip->setPrevBtnText(QStringLiteral("<"), QStringLiteral("#ffffff"), QStringLiteral("#00ff00"));
        strip->setPrevBtnPicture(QStringLiteral("#203040"), QStringLiteral("#304050"), QString(), QString());
        strip->setNextBtnText(QStringLiteral(">"), QStringLiteral("#ffffff"), QStringLiteral("#00ff00"));
        strip->setNextBtnPicture(QStringLiteral("#203040"), QStringLiteral("#304050"), QString(), QString());
        return strip;
    }
    static QPoint tileCentre(const PreviewFrame &strip, int row)
    {
        // The point is in viewport coordinates, so events that use it have to be sent to the
        // list's viewport and not to the strip.
        return strip.listWidget()->visualItemRect(strip.listWidget()->item(row)).center();
    }

private slots:
    void initTestCase()
    {
        m_env.reset(new ViewEnv);
        QVERIFY(m_env->isValid());
        m_views.reset(new PlainVideoViews);
    }
    void cleanupTestCase()
    {
        m_views.reset();
        m_env.reset();
    }
    // QtTest calls this before each data row too, so no row sees the sources of another.
    void init()
    {
        m_db.reset(new FreshDb);
        addAdmin();
    }
    void cleanup()
    {
        // Streams may need a moment to wind down after their last view has gone. Waiting here
        // keeps them from being counted in the next row.
        QTRY_COMPARE_WITH_TIMEOUT(VideoClientManager::instance()->streamCount(), 0, kHangGuardMs);
        VideoClientManager::instance()->checkTimer()->stop();
        // The stream threads the row started end within it: one still running would log,
        // or read settings, after the row.
        QTRY_COMPARE_WITH_TIMEOUT(liveClientThreads(), 0, kHangGuardMs);
        // The current source is held by a process-wide object, so the choice made by a pressed
        // tile would otherwise reach the next row. The database goes last, after the threads that
        // may read settings from it.
        UIData::instance()->setCurrentSource(SourceInfo{});
        m_db.reset();
    }

    // The list takes what the page buttons leave; each tile one share of it, less one.
    void tileSizeRule_data()
    {
        // Along the strip the list is 78 pixels shorter than the frame, across it 10. A tile is
        // the whole-number share less one: 922 / 5 = 184, so 183 wide; 622 / 3 = 207, so 206; 722
        // / 4 = 180, so 179 high.
        QTest::addColumn<int>("direction");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<QSize>("list");
        QTest::addColumn<QSize>("tile");
        QTest::addColumn<QString>("layoutName");
        QTest::newRow("horizontal, 5") << 0 << QSize(1000, 150) << 5 << QSize(922, 140) << QSize(183, 140)
                                       << "horizontalLayout";
        QTest::newRow("horizontal, 3") << 0 << QSize(700, 120) << 3 << QSize(622, 110) << QSize(206, 110)
                                       << "horizontalLayout";
        QTest::newRow("vertical, 4") << 1 << QSize(200, 800) << 4 << QSize(190, 722) << QSize(190, 179)
                                     << "verticalLayout";
    }
    void tileSizeRule()
    {
        QFETCH(int, direction);
        QFETCH(QSize, frame);
        QFETCH(int, perPage);
        QFETCH(QSize, list);
        QFETCH(QSize, tile);
        QFETCH(QString, layoutName);
        // Seven sources are more than any row shows at once, so the number of tiles is set by
        // perPage and not by the stored rows.
        addSources(1, 7);
        auto strip = makeStrip(perPage, direction, frame);
        QCOMPARE(strip->size(), frame);
        QCOMPARE(strip->listWidget()->size(), list);
        QCOMPARE(strip->tileSize(), tile);
        QCOMPARE(strip->layout()->objectName(), layoutName);
        QCOMPARE(strip->tileCount(), perPage);
        for (int row = 0; row < strip->tileCount(); ++row) {
            // The size is kept in two places, the item's hint that the list lays out by and the
            // widget in it. If they differed, tiles would overlap or leave gaps.
            QListWidgetItem *item = strip->listWidget()->item(row);
            QCOMPARE(item->sizeHint(), tile);
            QCOMPARE(strip->listWidget()->itemWidget(item)->size(), tile);
        }

        // A new frame size reaches the tiles that exist.
        strip->setFrameSize(frame.width() + 100 * (1 - direction), frame.height() + 100 * direction);
        strip->updateItemSize();
        // Only the length along the strip grows by 100. For the first row that is (922 + 100) / 5
        // = 204, less one, 203 wide with the height unchanged.
        const QSize grown = direction == 0 ? QSize((list.width() + 100) / perPage - 1, tile.height())
                                           : QSize(tile.width(), (list.height() + 100) / perPage - 1);
        QCOMPARE(strip->tileSize(), grown);
        QCOMPARE(strip->listWidget()->itemWidget(strip->listWidget()->item(0))->size(), grown);
        QCOMPARE(strip->listWidget()->item(perPage - 1)->sizeHint(), grown);
    }

    void formAndNames()
    {
        addSources(1, 2);
        auto strip = makeStrip();
        // Qt style sheets and findChild() can look widgets up by object name, so a renamed widget
        // would lose its style without a build error.
        QCOMPARE(strip->objectName(), QStringLiteral("PreviewFrame"));
        QCOMPARE(strip->listWidget()->objectName(), QStringLiteral("listWidget"));
        QCOMPARE(strip->prevBtn()->objectName(), QStringLiteral("prevBtn"));
        QCOMPARE(strip->nextBtn()->objectName(), QStringLiteral("nextBtn"));
        QVERIFY(!strip->prevBtn()->stretchImage);
        QCOMPARE(strip->prevBtn()->width(), 30);
        PreviewItemWidget *tile = strip->tileAt(1);
        QCOMPARE(tile->objectName(), QStringLiteral("SignalPreview"));
        QCOMPARE(tile->title(), QStringLiteral("Source 2"));
        QCOMPARE(tile->view()->skipMode.load(), 1);
        QVERIFY(tile->noSignalLabel()->isHidden());
        QVERIFY(tile->titleWidget()->isHidden());
        QCOMPARE(strip->labelAt(1)->text(), QStringLiteral("Source 2"));
        QCOMPARE(strip->labelAt(1)->height(), labelHeight());
        // 256 is Qt::UserRole. The item carries the address of its tile as a number, so it must
        // never outlive the tile.
        QCOMPARE(strip->listWidget()->item(1)->data(256).toLongLong(), reinterpret_cast<qlonglong>(tile));
    }

    void pagingSevenSources()
    {
        // Source 6 is a camera, so the first tile of the second page has to change the type of its
        // source as well as the source.
        addSources(1, 7, 6);
        auto strip = makeStrip();
        strip->startVisiblePreviews();
        QCOMPARE(strip->tileCount(), 5);
        // Seven sources on pages of five: a full page and one of two.
        QCOMPARE(strip->pageCount(), 2);
        QCOMPARE(shownNames(*strip), (QStringList{"Source 1", "Source 2", "Source 3", "Source 4", "Source 5"}));
        QCOMPARE(strip->prevBtn()->contentHidden(), 1);
        QCOMPARE(strip->nextBtn()->contentHidden(), 0);
        QCOMPARE(registrations(), 5);
        // Kept for the whole test to prove that a page turn gives the same view another source and
        // does not build a new one.
        StreamView *firstView = strip->tileAt(0)->view();
        // Streams are registered under the source id and the stream type: "enc-1_2" is stream 2 of
        // source enc-1.
        QVERIFY(VideoClientManager::instance()->views("enc-1_2").contains(firstView));

        // The page buttons' connection is queued: nothing turns inside the emission.
        emit strip->nextBtn()->signalOnRelease();
        QCOMPARE(strip->currentPage(), 0);
        // The queued call needs the event loop, which QTRY_COMPARE runs while it waits.
        QTRY_COMPARE(strip->currentPage(), 1);
        QCOMPARE(shownNames(*strip), (QStringList{"Source 6", "Source 7"}));
        // All five tiles still exist. The three without a source are hidden, and they give up
        // their registrations, which leaves 2.
        QCOMPARE(strip->tileCount(), 5);
        QCOMPARE(strip->prevBtn()->contentHidden(), 0);
        QCOMPARE(strip->nextBtn()->contentHidden(), 1);
        QCOMPARE(registrations(), 2);
        // The camera now in the first tile plays its sub stream; the encoder its third.
        QCOMPARE(strip->tileAt(0)->streamType(), 1);
        QVERIFY(VideoClientManager::instance()->views("cam-6_1").contains(firstView));
        QVERIFY(VideoClientManager::instance()->views("enc-7_2").contains(strip->tileAt(1)->view()));
        // With its last view gone the stream itself is dropped, so a page that is not on show
        // costs no connection.
        QVERIFY(!VideoClientManager::instance()->client("enc-1_2"));

        // Next on the last page stays there.
        strip->onNextBtnClicked();
        QCOMPARE(strip->currentPage(), 1);
        QCOMPARE(shownNames(*strip), (QStringList{"Source 6", "Source 7"}));
        QCOMPARE(registrations(), 2);

        emit strip->prevBtn()->signalOnRelease();
        QTRY_COMPARE(strip->currentPage(), 0);
        QCOMPARE(shownNames(*strip), (QStringList{"Source 1", "Source 2", "Source 3", "Source 4", "Source 5"}));
        QCOMPARE(strip->prevBtn()->contentHidden(), 1);
        QCOMPARE(strip->nextBtn()->contentHidden(), 0);
        QCOMPARE(registrations(), 5);
        // The stream type follows the source at each turn: 1 while the tile showed the camera, 2
        // again for the encoder.
        QCOMPARE(strip->tileAt(0)->streamType(), 2);
        QVERIFY(VideoClientManager::instance()->views("enc-1_2").contains(firstView));

        // Previous on the first page changes nothing.
        strip->onPrevBtnClicked();
        QCOMPARE(strip->currentPage(), 0);
        QCOMPARE(registrations(), 5);
    }

    // The strip reads the page it shows: a million stored sources cost what ten do at the
    // start, on the next page and in a search, and the first page is the same.
    void storedSourcesCostAPage_data()
    {
        // With ten stored, the second page is exactly full, which tests that a full last page is
        // not taken for one with a successor. With a million, eleven names match the search and
        // the first five in stored order are expected.
        QTest::addColumn<int>("stored");
        QTest::addColumn<QStringList>("found"); // the first page of a search for "Source 99999"
        QTest::newRow("none") << 0 << QStringList();
        QTest::newRow("ten") << 10 << QStringList();
        QTest::newRow("a million") << 1000000
                                   << QStringList{"Source 99999", "Source 999990", "Source 999991",
                                                  "Source 999992", "Source 999993"};
    }
    void storedSourcesCostAPage()
    {
        QFETCH(int, stored);
        QFETCH(QStringList, found);
        // One numbered statement fills the table, since adding a million rows one by one would
        // take far too long. With 0 stored the range 1 to 0 is empty.
        QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                       "INSERT INTO dp_source (id, name, type, ip, media_url, sort) VALUES "
                                       "('enc-' || ?1, 'Source ' || ?1, 1, '127.0.0.2', 'rtsp://127.0.0.2/main', ?1)",
                                       1, stored));
        // A page of five and the row after it.
        const quint64 pageRows = 6;
        // The counter covers all statements of the process, so the cost of a step is the
        // difference between its values before and after it.
        const auto readBy = [](const std::function<void()> &step) {
            const quint64 before = SQLiteDB::Statement::rowsStepped();
            step();
            return SQLiteDB::Statement::rowsStepped() - before;
        };
        // Declared outside the measured step, because the strip that the step builds is used by
        // the rest of the test.
        std::unique_ptr<PreviewFrame> strip;
        const quint64 first = readBy([&] { strip = makeStrip(); });
        QVERIFY2(first <= pageRows, qPrintable(QString::number(first)));
        QStringList firstPage;
        for (int number = 1; number <= std::min(stored, 5); ++number)
            firstPage << QStringLiteral("Source %1").arg(number);
        QCOMPARE(shownNames(*strip), firstPage);
        QCOMPARE(strip->tileCount(), firstPage.size());
        QCOMPARE(strip->nextBtn()->contentHidden(), stored > 5 ? 0 : 1);
        // Without sources there is no second page to turn to and nothing to search.
        if (stored == 0)
            return;

        const quint64 second = readBy([&] { strip->onNextBtnClicked(); });
        QVERIFY2(second <= pageRows, qPrintable(QString::number(second)));
        QCOMPARE(shownNames(*strip),
                 (QStringList{"Source 6", "Source 7", "Source 8", "Source 9", "Source 10"}));
        // With ten sources the sixth row is missing after "Source 10", so the button hides at once
        // and the user never reaches an empty page.
        QCOMPARE(strip->nextBtn()->contentHidden(), stored > 10 ? 0 : 1);

        const quint64 search = readBy([&] { strip->searchText(QStringLiteral("Source 99999")); });
        QVERIFY2(search <= pageRows, qPrintable(QString::number(search)));
        QCOMPARE(shownNames(*strip), found);
        // The search began on the second page. It has to go back to the first, or the first five
        // matches would be skipped.
        QCOMPARE(strip->currentPage(), 0);
    }

    void fewSourcesOnePage_data()
    {
        QTest::addColumn<int>("sources");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("pages");
        // No sources mean 0 pages, not one empty page, while five fill one page exactly and must
        // not announce a second.
        QTest::newRow("none") << 0 << 0 << 0;
        QTest::newRow("three") << 3 << 3 << 1;
        QTest::newRow("five") << 5 << 5 << 1;
    }
    void fewSourcesOnePage()
    {
        QFETCH(int, sources);
        QFETCH(int, tiles);
        QFETCH(int, pages);
        addSources(1, sources);
        auto strip = makeStrip();
        QCOMPARE(strip->tileCount(), tiles);
        QCOMPARE(strip->pageCount(), pages);
        QCOMPARE(strip->prevBtn()->contentHidden(), 1);
        QCOMPARE(strip->nextBtn()->contentHidden(), 1);
        // A hidden button does not stop a direct call, so the slot itself has to refuse to leave
        // the only page.
        strip->onNextBtnClicked();
        QCOMPARE(strip->currentPage(), 0);
        QCOMPARE(shownNames(*strip).size(), tiles);
    }

    void search()
    {
        addSources(1, 7);
        // The one name without "Source" in it, so a search can single it out. It is stored last
        // and therefore ends up on the second page.
        DataQRM_Source_DevInfo other = encoderSource(8);
        SET_SOURCE_TEXT(other.name, "Lobby");
        QCOMPARE(SourceTable().add(&other, 0), 0);
        auto strip = makeStrip();
        strip->startVisiblePreviews();

        strip->searchText(QStringLiteral("Lob"));
        QCOMPARE(shownNames(*strip), QStringList{"Lobby"});
        QCOMPARE(strip->pageCount(), 1);
        // A search also frees the streams of the tiles it hides: five registrations shrink to one.
        QCOMPARE(registrations(), 1);

        strip->onNextBtnClicked();
        strip->searchText(QStringLiteral("nothing like it"));
        QCOMPARE(shownNames(*strip), QStringList());
        QCOMPARE(strip->pageCount(), 0);
        QCOMPARE(strip->currentPage(), 0);
        QCOMPARE(strip->prevBtn()->contentHidden(), 1);
        QCOMPARE(strip->nextBtn()->contentHidden(), 1);
        QCOMPARE(registrations(), 0);
        // Next on an empty result must not move the page number, since there is no page at all.
        strip->onNextBtnClicked();
        QCOMPARE(shownNames(*strip), QStringList());

        // An empty text lifts the filter. Page, buttons and registrations must come back from the
        // empty result without a refresh.
        strip->searchText(QString());
        QCOMPARE(shownNames(*strip), (QStringList{"Source 1", "Source 2", "Source 3", "Source 4", "Source 5"}));
        QCOMPARE(strip->pageCount(), 2);
        QCOMPARE(strip->currentPage(), 0);
        QCOMPARE(strip->nextBtn()->contentHidden(), 0);
        QCOMPARE(registrations(), 5);
        strip->onNextBtnClicked();
        // Eight sources: five on the first page and the remaining three here, in stored order.
        QCOMPARE(shownNames(*strip), (QStringList{"Source 6", "Source 7", "Lobby"}));
    }

    // A strip loaded while 3 sources existed keeps 3 tiles; a search after 4 more were
    // added pages by those 3 tiles, so every source is reached.
    void searchPagesByTilesHeld()
    {
        addSources(1, 3);
        auto strip = makeStrip();
        QCOMPARE(strip->tileCount(), 3);
        // Added behind the strip's back: it learns of them only when it reads the table again,
        // which the search below makes it do.
        addSources(4, 7);
        strip->searchText(QString());
        QCOMPARE(strip->pageCount(), 2); // this page and the next: the strip reads no further
        QStringList seen = shownNames(*strip);
        // pageCount() has to be read again on every pass, as it grows with the pages read: 2 on
        // the first page, 3 from the second on. A value kept from before the loop would end it at
        // Source 6.
        for (int page = 1; page < strip->pageCount(); ++page) {
            strip->onNextBtnClicked();
            QCOMPARE(strip->currentPage(), page);
            seen += shownNames(*strip);
        }
        QCOMPARE(seen, (QStringList{"Source 1", "Source 2", "Source 3", "Source 4", "Source 5", "Source 6",
                                    "Source 7"}));
        QCOMPARE(strip->nextBtn()->contentHidden(), 1);
        // Twice, because the loop ended on the third page.
        strip->onPrevBtnClicked();
        strip->onPrevBtnClicked();
        QCOMPARE(shownNames(*strip), (QStringList{"Source 1", "Source 2", "Source 3"}));

        // refresh rebuilds the strip by the setting.
        strip->refresh();
        // The refresh goes back to the setting of five per page, now that seven sources can fill
        // it. The new tiles are registered as well, although this test never calls
        // startVisiblePreviews().
        QCOMPARE(strip->tileCount(), 5);
        QCOMPARE(strip->pageCount(), 2);
        QCOMPARE(registrations(), 5);
    }

    void refreshReplacesTiles()
    {
        addSources(1, 3);
        auto strip = makeStrip();
        strip->startVisiblePreviews();
        // A QPointer turns null when its object is deleted. No event loop runs before the check,
        // so the old tile has to be gone by the time refresh() returns.
        QPointer<PreviewItemWidget> old = strip->tileAt(0);
        QCOMPARE(SourceTable().del("enc-1"), 0);
        strip->refresh();
        QVERIFY(old.isNull());
        QCOMPARE(shownNames(*strip), (QStringList{"Source 2", "Source 3"}));
        QCOMPARE(registrations(), 2);
        // The current item belonged to the tiles just deleted, so it has to be cleared or it would
        // point to freed memory.
        QVERIFY(!strip->currentItem());
    }

    void startsOneSecondAfterConstruction()
    {
        addSources(1, 7);
        // The results are kept outside the capture's block so that they can be checked after it
        // has ended.
        QByteArray printed;
        int atOnce = -1;
        bool started = false;
        QElapsedTimer clock;
        std::unique_ptr<PreviewFrame> strip;
        {
            // Checks wait until the capture ends: a failure is printed on stdout too.
            StdoutCapture out;
            clock.start();
            strip = makeStrip(5, 0, {1000, 150}, true);
            // Read before any event is handled: the constructor and the setters must not register
            // anything themselves.
            atOnce = registrations();
            // Runs the event loop until all five tiles are registered, for 5 seconds at most.
            started = QTest::qWaitFor([] { return registrations() == 5; }, 5000);
            printed = out.text();
        }
        QCOMPARE(atOnce, 0);
        QVERIFY(started);
        // The interval is 1000 ms, but a coarse Qt timer may fire up to 5 percent early, so 900
        // leaves some room and still rules out an immediate start.
        QVERIFY(clock.elapsed() >= 900);
        QCOMPARE(strip->startTimer()->interval(), 1000);
        // The timer has to stop after its first shot, or it would start the previews again every
        // second.
        QVERIFY(!strip->startTimer()->isActive());
        // QtTest prints the debug lines there too: the line must be there once, whole.
        QCOMPARE(printed.split('\n').count("start preview "), 1);
    }

    void pressSelectsAndMakesCurrent()
    {
        addSources(1, 5);
        auto strip = makeStrip();
        // The window must be exposed: before that the tile positions may not be laid out, and
        // isVisible() is false for every child.
        strip->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.get()));
        // A change of the stored sources reaches the tiles through the strip's refresh, as
        // the page does it; a press uses the record its tile holds.
        QCOMPARE(SourceTable().updateSourceName("enc-3", "Renamed"), 0);
        strip->refresh();
        QWidget *viewport = strip->listWidget()->viewport();

        // The events go to the viewport, where a Qt item view receives its mouse input. Two tiles
        // are pressed one after the other to show that the second press takes the selection from
        // the first.
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, tileCentre(*strip, 1));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, tileCentre(*strip, 1));
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, tileCentre(*strip, 2));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, tileCentre(*strip, 2));
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(strip->tileAt(row)->isSelected(), row == 2);
            QCOMPARE(strip->tileAt(row)->selectLabel()->isVisible(), row == 2);
        }
        QCOMPARE(strip->currentItem(), strip->listWidget()->item(2));
        const SourceInfo current = UIData::instance()->getCurrentSource();
        // The fields are char arrays. QByteArray copies up to the first zero, so the text is
        // compared and not the unused rest.
        QCOMPARE(QByteArray(current.id), QByteArray("enc-3"));
        QCOMPARE(QByteArray(current.name), QByteArray("Renamed"));
        QCOMPARE(QByteArray(current.ip), QByteArray("127.0.0.23"));
        QCOMPARE(current.type, 1);

        // The press reads nothing (a read would wait on the file, or fail while another
        // program holds it): the tile's record, also of a source deleted since the strip
        // was last refreshed, which the tile still shows.
        QCOMPARE(SourceTable().del("enc-5"), 0);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, tileCentre(*strip, 4));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, tileCentre(*strip, 4));
        QVERIFY(strip->tileAt(4)->isSelected());
        QVERIFY(!strip->tileAt(2)->isSelected());
        QCOMPARE(QByteArray(UIData::instance()->getCurrentSource().id), QByteArray("enc-5"));

        // A click without an item must neither crash nor clear the selection.
        strip->onItemClicked(nullptr);
        QVERIFY(strip->tileAt(4)->isSelected());
    }

    // A tile fed by a fake encoder carries its 256 x 144 picture in every drag event; one
    // without a picture carries length 0 and still the tile size.
    void dragPayload()
    {
        const YuvColour colour{76, 85, 240};
        // The address is that of source 1. It has to listen before the previews start, and sources
        // 2 and 3 get no encoder, so their tiles stay without a picture.
        FakeEncoder encoder(QStringLiteral("127.0.0.21"));
        QVERIFY(encoder.listen());
        encoder.setPlaylist(colourClip(colour));
        // The clip has only 10 frames; repeated and paced, it keeps the stream going through the
        // whole test.
        encoder.setRepeat(true);
        encoder.setPaced(true);
        addSources(1, 3);
        auto strip = makeStrip();
        strip->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.get()));
        strip->startVisiblePreviews();
        QTRY_VERIFY_WITH_TIMEOUT(strip->tileAt(0)->view()->frames()->hasPicture(), 15000);
        // Four bytes at offset 24 of the request carry the stream type in little-endian order: 2,
        // as for the encoder tiles in the paging test.
        QCOMPARE(encoder.requests().first().mid(24, 4), QByteArray::fromHex("02000000"));

        DragRecorder drags(strip.get());
        const QList<DragRecord> &starts = drags.starts;
        const QList<DragRecord> &ends = drags.ends;
        QWidget *viewport = strip->listWidget()->viewport();
        // The distance comes from Qt and can differ between platforms, so the moves are built from
        // it and not from fixed pixels.
        const int distance = QApplication::startDragDistance();
        const QPoint press = tileCentre(*strip, 0);
        sendMouse(viewport, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        // One pixel short of the distance, so this still counts as a click that trembles and no
        // drag may begin.
        sendMouse(viewport, QEvent::MouseMove, press + QPoint(distance - 1, 0), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(starts.count(), 0);
        // Exactly the distance is enough, to the side here and downwards in the next move: it is
        // measured from the press in both directions.
        sendMouse(viewport, QEvent::MouseMove, press + QPoint(distance, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(viewport, QEvent::MouseMove, press + QPoint(0, distance), Qt::NoButton, Qt::LeftButton);
        sendMouse(viewport, QEvent::MouseMove, press + QPoint(distance * 3, 1), Qt::NoButton, Qt::LeftButton);
        // Without the left button held nothing is emitted.
        sendMouse(viewport, QEvent::MouseMove, press + QPoint(distance * 4, 1), Qt::NoButton, Qt::NoButton);
        // Three moves went far enough with the button held, and each of them emitted. A receiver
        // therefore gets dragStart repeatedly within one drag.
        QCOMPARE(starts.count(), 3);
        for (const DragRecord &start : starts) {
            // All tiles share one static block, so its content is valid only until the next
            // picture is taken into it. 55296 is 256 x 144 x 3 / 2, the size of that picture in
            // I420.
            QCOMPARE(start.buffer, address(PreviewItemWidget::dragBlock()));
            QCOMPARE(start.size, 55296);
            QCOMPARE(start.tileSize, strip->tileAt(0)->size());
        }
        // The block holds the picture: its first luma sample is the encoder's colour.
        QVERIFY(qAbs(static_cast<unsigned char>(PreviewItemWidget::dragBlock()[0]) - colour.y) <= 4);
        // A release has the button that changed in button and no longer in buttons.
        sendMouse(viewport, QEvent::MouseButtonRelease, press + QPoint(distance * 3, 1), Qt::LeftButton,
                  Qt::NoButton);
        QCOMPARE(ends.count(), 1);
        QCOMPARE(ends.at(0).buffer, address(PreviewItemWidget::dragBlock()));
        QCOMPARE(ends.at(0).size, 55296);

        // A plain click on a tile without a picture: the end carries length 0; a move
        // from it, the tile size.
        const QPoint second = tileCentre(*strip, 1);
        sendMouse(viewport, QEvent::MouseButtonPress, second, Qt::LeftButton, Qt::LeftButton);
        sendMouse(viewport, QEvent::MouseMove, second + QPoint(distance, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(viewport, QEvent::MouseButtonRelease, second, Qt::LeftButton, Qt::NoButton);
        // Still a drag without a picture: the fourth start is emitted with length 0, and its tile
        // size is the tile's own, without the name label.
        QCOMPARE(starts.count(), 4);
        QCOMPARE(starts.last().size, 0);
        QCOMPARE(starts.last().tileSize, QSize(183, 140 - labelHeight()));
        QCOMPARE(ends.count(), 2);
        // The address is the block's even when there is no picture, so a receiver has to go by the
        // length before it reads.
        QCOMPARE(ends.last().buffer, address(PreviewItemWidget::dragBlock()));
        QCOMPARE(ends.last().size, 0);
    }

    // Without a current item a release ends the drag with nothing; a move emits nothing.
    void releaseWithoutCurrentItem()
    {
        // Two tiles leave most of the list empty, which gives the test a place to press that
        // belongs to no item.
        addSources(1, 2);
        auto strip = makeStrip();
        strip->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.get()));
        DragRecorder drags(strip.get());
        QWidget *viewport = strip->listWidget()->viewport();
        // Set explicitly, so that the test does not depend on whether the list picked a current
        // item when it was shown.
        strip->listWidget()->setCurrentItem(nullptr);
        QVERIFY(!strip->listWidget()->currentItem());
        const QPoint empty(viewport->width() - 5, viewport->height() / 2);
        QVERIFY(!strip->listWidget()->itemAt(empty));
        sendMouse(viewport, QEvent::MouseButtonPress, empty, Qt::LeftButton, Qt::LeftButton);
        // 50 pixels to the left is still right of both tiles, so the drag never reaches an item.
        sendMouse(viewport, QEvent::MouseMove, empty - QPoint(50, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(viewport, QEvent::MouseButtonRelease, empty, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(drags.starts.count(), 0);
        // The end is still reported, so a receiver can close a drag it may have begun. The null
        // buffer sets it apart from a tile without a picture, which passes the block with length
        // 0.
        QCOMPARE(drags.ends.count(), 1);
        QCOMPARE(drags.ends.at(0).buffer, address(nullptr));
        QCOMPARE(drags.ends.at(0).size, 0);
    }

    // The block holds one 1920 x 1080 I420 picture; anything larger gives length 0.
    void dragPictureCapacity_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("length");
        QTest::newRow("256 x 144") << QSize(256, 144) << 55296;
        // 1920 x 1080 x 3 / 2 = 3110400 bytes fill the block to its last byte. Eight more rows
        // would need 3133440, and the picture is then left out as a whole instead of being cut.
        QTest::newRow("1920 x 1080, the whole block") << QSize(1920, 1080) << 3110400;
        QTest::newRow("1920 x 1088, too large") << QSize(1920, 1088) << 0;
    }
    void dragPictureCapacity()
    {
        QFETCH(QSize, picture);
        QFETCH(int, length);
        PreviewItemWidget tile(QStringLiteral("127.0.0.1"));
        tile.view()->skipMode = 0;
        tile.resize(183, 116);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        AvFramePtr frame = makeFrame(picture.width(), picture.height(), AV_PIX_FMT_YUV420P);
        QVERIFY(frame);
        fillBlocks(frame.get(), {{90, 128, 128}}, 1, 1);
        tile.view()->setFrame(frame.get());
        // The view accepts the large picture too, so the length 0 in the last row comes from the
        // size of the block and not from a missing picture.
        QVERIFY(tile.view()->frames()->hasPicture());
        // Starts at -1 so that an expected 0 proves that the call wrote the length.
        int got = -1;
        // The block's address is returned in every case; only the length tells whether it holds a
        // picture.
        QCOMPARE(address(tile.grabDragPicture(&got)), address(PreviewItemWidget::dragBlock()));
        QCOMPARE(got, length);
    }

    void tileWithoutIdRegistersNothing()
    {
        PreviewItemWidget tile{QString()};
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        // Zeroed, so the id stays empty while type and address are filled in. The missing id alone
        // has to prevent the registration.
        SourceInfo info{};
        info.type = 1;
        std::strcpy(info.ip, "127.0.0.21");
        tile.setSource(info);
        tile.setStreamType(2);
        tile.startPreview();
        QCOMPARE(registrations(), 0);
        // With no stream behind the view, the tile itself has to ask for the placeholder, or the
        // view would have nothing to show.
        QCOMPARE(tile.view()->frames()->placeholderRequest(), int(VideoFrameStore::ByOwner));
    }

    void disabledPreviewRegistersNothing()
    {
        addSources(1, 1);
        SourceInfo info{};
        QCOMPARE(SourceTable().getOne("enc-1", info), 0);
        {
            PreviewItemWidget tile(QString::fromLatin1(info.ip));
            tile.setSource(info);
            // Must come before startPreview(), which then returns without registering. The second
            // tile below differs in leaving this out, and it does register.
            tile.setPreviewEnabled(false);
            tile.startPreview();
            QCOMPARE(registrations(), 0);
        }
        // Opened before the tile is built and read after the tile's block has ended, because the
        // line looked for is written by the destructor.
        LogCapture log;
        {
            PreviewItemWidget tile(QString::fromLatin1(info.ip));
            tile.setSource(info);
            tile.setStreamType(2);
            tile.startPreview();
            QCOMPARE(registrations(), 1);
        }
        // The destructor gives up the registration at once, with no event loop in between.
        QCOMPARE(registrations(), 0);
        QVERIFY(log.contains(QStringLiteral("~PreviewItemWidget::stop :127.0.0.21")));
    }

    void destroyedStripUnregistersEverything()
    {
        // Source 2 is a camera and lies on the first page, so both types of stream are open when
        // the strip goes.
        addSources(1, 7, 2);
        auto strip = makeStrip();
        strip->startVisiblePreviews();
        QCOMPARE(registrations(), 5);
        QCOMPARE(VideoClientManager::instance()->streamCount(), 5);
        strip.reset();
        // Compared directly, without waiting: everything has to be unregistered when the
        // destructor returns, since the registry must not be left with views that no longer exist.
        QCOMPARE(registrations(), 0);
        QCOMPARE(VideoClientManager::instance()->streamCount(), 0);
    }

    // Five tiles fed by five fake encoders, offscreen: each tile's centre shows its
    // encoder's colour, each name sits under its tile, and the tiles follow the size rule.
    void screenshotOfStrip()
    {
        struct Feed
        {
            YuvColour yuv;
            QColor rgb; // the view's conversion of yuv
        };
        // Strong colours that differ clearly, so that swapped tiles are noticed. In the grey one U
        // and V are 128, which means no colour, so red, green and blue all equal the luma of 200.
        const QVector<Feed> feeds = {
            {{76, 85, 240}, QColor(204, 29, 0)},   {{150, 44, 21}, QColor(28, 245, 0)},
            {{29, 240, 110}, QColor(9, 0, 255)},   {{200, 128, 128}, QColor(200, 200, 200)},
            {{225, 0, 148}, QColor(248, 255, 0)},
        };
        // A standard vector, because QVector needs elements that can be copied and a unique_ptr
        // cannot.
        std::vector<std::unique_ptr<FakeEncoder>> encoders;
        for (int i = 0; i < feeds.size(); ++i) {
            // The encoder at index i takes the address of source i + 1, so row i of the strip must
            // show feed i.
            encoders.emplace_back(new FakeEncoder(QStringLiteral("127.0.0.%1").arg(21 + i)));
            QVERIFY(encoders.back()->listen());
            encoders.back()->setPlaylist(colourClip(feeds[i].yuv));
            encoders.back()->setRepeat(true);
            encoders.back()->setPaced(true);
        }
        addSources(1, 5);
        auto strip = makeStrip();
        strip->setStyleSheet(QStringLiteral("PreviewFrame{background:#101318;}"));
        // A QWidget subclass does not paint a style sheet background unless this attribute is set.
        strip->setAttribute(Qt::WA_StyledBackground);
        strip->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.get()));
        strip->startVisiblePreviews();
        // All five need a picture before the grab: the image is taken once, and a tile still
        // waiting would show its placeholder.
        for (int row = 0; row < 5; ++row)
            QTRY_VERIFY_WITH_TIMEOUT(strip->tileAt(row)->view()->frames()->hasPicture(), 15000);

        const QImage shot = strip->grab().toImage();
        // Kept before the checks, so that the picture is there to look at when one of them fails.
        QVERIFY(keepArtifact(shot, QStringLiteral("previewframe_strip.png")));
        for (int row = 0; row < 5; ++row) {
            PreviewItemWidget *tile = strip->tileAt(row);
            QWidget *container = strip->listWidget()->itemWidget(strip->listWidget()->item(row));
            QCOMPARE(container->size(), QSize(183, 140));
            // Both rectangles are mapped to the strip, because the grabbed image has the strip's
            // origin. Using them as pixel positions relies on a device pixel ratio of 1.
            const QRect tileRect(tile->mapTo(strip.get(), QPoint(0, 0)), tile->size());
            const QRect labelRect(strip->labelAt(row)->mapTo(strip.get(), QPoint(0, 0)), strip->labelAt(row)->size());
            QCOMPARE(tileRect.size(), QSize(183, 140 - labelHeight()));
            // QRect::bottom() is the last row inside the rectangle, so one more is the row
            // directly below: the name touches its tile without a gap or an overlap.
            QCOMPARE(labelRect.top(), tileRect.bottom() + 1);
            QCOMPARE(labelRect.left(), tileRect.left());
            QCOMPARE(labelRect.width(), 183);
            if (row > 0) {
                const QRect previous(strip->tileAt(row - 1)->mapTo(strip.get(), QPoint(0, 0)), tile->size());
                // right() is the last column inside, so a greater left edge means that
                // neighbouring tiles do not overlap.
                QVERIFY(tileRect.left() > previous.right());
            }
            const QColor seen = shot.pixelColor(tileRect.center());
            const QColor want = feeds[row].rgb;
            // The colour went through a lossy codec and a conversion with rounding, so each
            // channel may be off by 24. The feeds lie much further apart than that.
            QVERIFY2(qAbs(seen.red() - want.red()) <= 24 && qAbs(seen.green() - want.green()) <= 24 &&
                         qAbs(seen.blue() - want.blue()) <= 24,
                     qPrintable(QStringLiteral("tile %1 shows %2").arg(row).arg(seen.name())));
        }
    }
};

// A full QApplication is needed here, because the tests create, show and grab widgets.
VELSTRO_ISOLATED_TEST_MAIN(TestPreviewFrame, QApplication)

#include "tst_previewframe.moc"
