// The encoder caption dialog against a fake encoder: the preview registration, the form's
// defaults and remembered settings, the messages of a refused caption, the six uploads in
// order byte-equal to the written files, the apply request after the first silent upload
// (and none when the encoder answers every upload), clearing, showing and hiding, the
// colours with the transparency toggle, and the look of the dialog.
#include "base/crypto.h"
#include "core/uidata.h"
#include "preview/videoclientmanager.h"
#include "preview/videoview.h"
#include "settings/encodercaption.h"
#include "settings/encodesetfontdlg.h"
#include "widgets/progressdialog.h"

#include "artifacts.h"
#include "commandfence.h"
#include "dbtestutil.h"
#include "fakenode.h"
#include "hangguard.h"
#include "hostilefont.h"
#include "infoprompt.h"
#include "logcapture.h"
#include "netns.h"
#include "plainvideoviews.h"
#include "testenv.h"
#include "threadcount.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {

const int kBlock = FakeNodeBlock::EncoderCaption;
constexpr int kApplyDelayMs = 1500;
// The file sender's wait for an answer before it counts an upload as delivered.
constexpr int kSilentMs = 1000;

QString nodeIp(int host)
{
    return FakeNode::address(kBlock, host);
}

QString streamKey(const QString &ip)
{
    return VideoClientManager::streamKey(md5Hex(ip + ":9705/channel=0/stream=0"), 2);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

const QString kFormMessage = QStringLiteral("提示|OSD起始坐标或字体宽高不对或文字内容是空的！");
const QString kLongMessage = QStringLiteral("提示|字幕过长导致无法显示，请字体大小或者文字个数更改！");
const QString kPlaceMessage = QStringLiteral("提示|字幕显示位置出错，请更改字幕显示位置！");

// Answers information boxes and colour dialogs; keeps "title|options" of each colour dialog.
class CaptionPrompt : public InfoPrompt
{
public:
    QColor chooseColor(const QColor &, const QString &title, QColorDialog::ColorDialogOptions options) override
    {
        colourDialogs << QStringLiteral("%1|%2").arg(title).arg(int(options));
        return answer;
    }
    QColor answer;
    QStringList colourDialogs;
};

} // namespace

class TestEncodeSetFontDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void defaultsAndPreview();
    void remembersItsEncoder();
    void fontListFromShippedFile();
    void refusedCaptions_data();
    void refusedCaptions();
    void packageFontOfHostileMetrics();
    void silentEncoderGetsApply();
    void answeringEncoderGetsNoApply();
    void failedWriteSendsNoStaleFile();
    void clearSendsOneRequest();
    void showAndHide();
    void coloursAndTransparency();
    void switchingEncoderMovesPreview();
    void screenshot();

private:
    void open(const QString &ip);
    QLineEdit *edit(const char *name) const { return m_dlg->findChild<QLineEdit *>(QLatin1String(name)); }
    QPushButton *button(const char *name) const { return m_dlg->findChild<QPushButton *>(QLatin1String(name)); }
    void fill(const QString &text, const QString &x, const QString &y, const QString &w, const QString &h);
    // Counts the Show events of one widget.
    struct ShowCounter : QObject {
        explicit ShowCounter(QWidget *watched) { watched->installEventFilter(this); }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Show)
                ++shows;
            return false;
        }
        int shows = 0;
    };

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    QScopedPointer<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    std::unique_ptr<FakeNode> m_node;
    std::unique_ptr<PlainVideoViews> m_views;
    std::unique_ptr<EncodeSetFontDlg> m_dlg;
    CaptionPrompt m_prompt;
};

void TestEncodeSetFontDlg::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    FreshDb db;
    UIData::instance()->setLanguage(0);
    EncodeCaptionTiming timing;
    timing.applyDelayMs = kApplyDelayMs;
    EncodeSetFontDlg::setTiming(timing);
}

void TestEncodeSetFontDlg::init()
{
    m_db.reset(new FreshDb);
    m_views.reset(new PlainVideoViews);
    m_node.reset(new FakeNode(nodeIp(2)));
    QVERIFY(m_node->listenCommands());
    QVERIFY(m_node->listenTcp(EncoderCaption::kUploadPort));
    QVERIFY(m_node->listenTcp(EncoderCaption::kControlPort));
    m_prompt.shown.clear();
    m_prompt.colourDialogs.clear();
    Prompt::install(&m_prompt);
    QFile::remove(QStringLiteral("./osd.json"));
}

void TestEncodeSetFontDlg::cleanup()
{
    m_dlg.reset();
    m_node.reset();
    m_views.reset();
    // The stream threads the row started end within it: one still running would log,
    // or read settings, after the row.
    QTRY_COMPARE_WITH_TIMEOUT(liveClientThreads(), 0, kHangGuardMs);
    m_db.reset();
    Prompt::install(nullptr);
    settle();
}

void TestEncodeSetFontDlg::open(const QString &ip)
{
    m_dlg.reset(new EncodeSetFontDlg(ip, nullptr));
}

void TestEncodeSetFontDlg::fill(const QString &text, const QString &x, const QString &y, const QString &w,
                                const QString &h)
{
    edit("lineEdit")->setText(text);
    edit("lineEdit_2")->setText(x);
    edit("lineEdit_3")->setText(y);
    edit("lineEdit_4")->setText(w);
    edit("lineEdit_5")->setText(h);
}

void TestEncodeSetFontDlg::defaultsAndPreview()
{
    const QString ip = nodeIp(2);
    open(ip);
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("OSD设置"));
    auto *box = m_dlg->findChild<QComboBox *>(QStringLiteral("comboBox"));
    QCOMPARE(box->count(), 1);
    QCOMPARE(box->itemText(0), ip);
    QCOMPARE(box->itemData(0, Qt::UserRole).toString(), ip);
    QCOMPARE(m_dlg->currentIp(), ip);

    QCOMPARE(edit("lineEdit")->text(), QString());
    QCOMPARE(edit("lineEdit_2")->text(), QStringLiteral("20"));
    QCOMPARE(edit("lineEdit_3")->text(), QStringLiteral("20"));
    QCOMPARE(edit("lineEdit_4")->text(), QStringLiteral("26"));
    QCOMPARE(edit("lineEdit_5")->text(), QStringLiteral("30"));
    QCOMPARE(m_dlg->textColor(), QColor(255, 0, 0));
    QCOMPARE(m_dlg->backgroundColor(), QColor(255, 255, 0));
    QCOMPARE(button("pushButton")->styleSheet(), QStringLiteral("QPushButton{background-color:rgba(255, 0, 0, 255);}"));
    QCOMPARE(button("pushButton_2")->styleSheet(),
             QStringLiteral("QPushButton{background-color:rgba(255, 255, 0, 255);}"));
    for (const char *name : {"x_limited_label", "y_limited_label", "w_limited_label", "h_limited_label"})
        QCOMPARE(m_dlg->findChild<QLabel *>(QLatin1String(name))->text(), QStringLiteral("≤200"));
    QCOMPARE(button("bTransBgBtn")->text(), QStringLiteral("背景透明"));
    QCOMPARE(m_dlg->findChild<QLabel *>(QStringLiteral("label_10"))->text(), QStringLiteral("背景不透明"));
    QVERIFY(!m_dlg->isTransparent());

    // The preview shows the encoder's stream 0 as source type 1, stream type 2, direct.
    const QVector<StreamView *> views = VideoClientManager::instance()->views(streamKey(ip));
    QCOMPARE(views.size(), 1);
    QCOMPARE(views.at(0), static_cast<StreamView *>(m_dlg->previewView()));
    QVERIFY(VideoClientManager::instance()->client(streamKey(ip)));
    m_dlg.reset();
    QVERIFY(VideoClientManager::instance()->views(streamKey(ip)).isEmpty());
    // Opening without any osd.json saves nothing.
    QVERIFY(!QFile::exists("./osd.json") || readFile("./osd.json").trimmed().isEmpty());
}

void TestEncodeSetFontDlg::remembersItsEncoder()
{
    EncoderCaption::Settings s;
    s.text = QStringLiteral("北门");
    s.fontIndex = 1;
    s.x = 40;
    s.y = 60;
    s.width = 48;
    s.height = 50;
    s.textColor = QColor(0x11, 0x22, 0x33, 0x44);
    s.bgColor = QColor(0, 0, 255, 0);
    QVERIFY(EncoderCaption::saveSettings("./osd.json", nodeIp(2), s));
    open(nodeIp(2));
    QCOMPARE(edit("lineEdit")->text(), s.text);
    QCOMPARE(edit("lineEdit_2")->text(), QStringLiteral("40"));
    QCOMPARE(edit("lineEdit_3")->text(), QStringLiteral("60"));
    QCOMPARE(edit("lineEdit_4")->text(), QStringLiteral("48"));
    QCOMPARE(edit("lineEdit_5")->text(), QStringLiteral("50"));
    QCOMPARE(m_dlg->textColor(), s.textColor);
    QCOMPARE(m_dlg->backgroundColor(), s.bgColor);
    QCOMPARE(button("pushButton")->styleSheet(), QStringLiteral("QPushButton{background-color:rgba(17, 34, 51, 68);}"));
    if (m_dlg->findChild<QComboBox *>(QStringLiteral("m_fontSelBox"))->count() > 1)
        QCOMPARE(m_dlg->findChild<QComboBox *>(QStringLiteral("m_fontSelBox"))->currentIndex(), 1);

    // Another encoder keeps the defaults.
    open(nodeIp(3));
    QCOMPARE(edit("lineEdit")->text(), QString());
    QCOMPARE(edit("lineEdit_4")->text(), QStringLiteral("26"));
}

void TestEncodeSetFontDlg::fontListFromShippedFile()
{
    // The run folder's font.ini with its links to the installed free fonts.
    const QString folder = QString::fromLatin1(EncodeSetFontDlg::fontFolder());
    QVERIFY(QFile::exists(folder + "font.ini"));
    const QVector<EncoderCaption::FontEntry> expected =
        EncoderCaption::parseFontList(readFile(folder + "font.ini"), folder);
    open(nodeIp(2));
    auto *box = m_dlg->findChild<QComboBox *>(QStringLiteral("m_fontSelBox"));
    QCOMPARE(box->count(), expected.size());
    QStringList names;
    for (int i = 0; i < box->count(); ++i) {
        names << box->itemText(i);
        QCOMPARE(box->itemData(i, Qt::UserRole).toString(), folder + QFileInfo(expected.at(i).path).fileName());
        QVERIFY(QFileInfo(box->itemData(i, Qt::UserRole).toString()).isFile());
    }
    // Liberation Mono is a dependency of the build: Courier New is always listed, last.
    QVERIFY(!names.isEmpty());
    QCOMPARE(names.last(), QStringLiteral("Courier New"));
}

void TestEncodeSetFontDlg::refusedCaptions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty text") << "" << "20" << "26" << kFormMessage;
    QTest::newRow("font width 15") << "abc" << "20" << "15" << kFormMessage;
    QTest::newRow("font width 201") << "abc" << "20" << "201" << kFormMessage;
    QTest::newRow("x -2") << "abc" << "-2" << "26" << kFormMessage;
    QTest::newRow("overlong at x 0") << QString(40, QChar(0x5B57)) << "0" << "200" << kLongMessage;
    QTest::newRow("off the right edge") << "abc" << "1250" << "26" << kPlaceMessage;
}

void TestEncodeSetFontDlg::refusedCaptions()
{
    QFETCH(QString, text);
    QFETCH(QString, x);
    QFETCH(QString, width);
    QFETCH(QString, message);
    open(nodeIp(2));
    fill(text, x, "20", width, "30");
    button("SubMitBtn")->click();
    settle();
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt.shown, QStringList{message}, kHangGuardMs);
    QVERIFY(!m_dlg->busyDialog()->isVisible());
    QVERIFY(!QFile::exists("./osd.json") || readFile("./osd.json").trimmed().isEmpty());
    // The upload sender works on a thread of its own: a request it took would reach the
    // node after a fence sent while that thread still runs. Once no sender thread is
    // left (counting one just started), whatever it sent came before the fence.
    QTRY_COMPARE_WITH_TIMEOUT(liveThreadsStartedAs({QStringLiteral("DevMantainThrea")}), 0, 10000);
    QCOMPARE(tcpConnectionsUntilFence(*m_node, EncoderCaption::kUploadPort).size(), 0);
}

// A package replaced a font and its font.ini pair with a font whose head table says 16
// units per em (each glyph over a hundred times its size): the font is not registered,
// and the caption is made and sent at the size the default font gives it.
void TestEncodeSetFontDlg::packageFontOfHostileMetrics()
{
    const QString folder = QString::fromLatin1(EncodeSetFontDlg::fontFolder());
    const QByteArray ini = readFile(folder + "font.ini");
    auto restore = qScopeGuard([&] {
        writeFile(folder + "font.ini", ini);
        QFile::remove(folder + "package.ttf");
    });
    QVERIFY(writeFile(folder + "package.ttf",
                      HostileFont::withUnitsPerEm(readFile(HostileFont::liberationSansPath()), 16)));
    QVERIFY(writeFile(folder + "font.ini", QStringLiteral("name: 行楷\nfile: package.ttf\n").toUtf8()));
    LogCapture log;
    open(nodeIp(2));
    auto *box = m_dlg->findChild<QComboBox *>(QStringLiteral("m_fontSelBox"));
    QCOMPARE(box->count(), 1);
    box->setCurrentIndex(0);
    fill(QStringLiteral("Lobby 1"), "20", "20", "26", "30");
    button("SubMitBtn")->click();
    settle();
    QCOMPARE(m_prompt.shown, QStringList());
    QCOMPARE(log.count("not registered"), 1);
    const QList<QByteArray> info0 = readFile("./ch0osdinfo.txt").split(',');
    QCOMPARE(info0.size(), 4);
    // What the default family makes of the text at 26 px: a line, not a screen.
    QVERIFY2(info0.at(2).toInt() < 26 * 20 && info0.at(3).toInt() < 26 * 3, readFile("./ch0osdinfo.txt").constData());
    QVERIFY(m_node->waitTcpClosed(EncoderCaption::kUploadPort, 6, 15000));
}

void TestEncodeSetFontDlg::silentEncoderGetsApply()
{
    m_node->setTcpAnswer(EncoderCaption::kUploadPort, FakeNode::TcpAnswer::Silence);
    m_node->setTcpAnswer(EncoderCaption::kControlPort, FakeNode::TcpAnswer::Silence);
    open(nodeIp(2));
    fill(QStringLiteral("Lobby 1"), "20", "20", "26", "30");
    QElapsedTimer clock;
    clock.start();
    button("SubMitBtn")->click();
    settle();
    QVERIFY(m_prompt.shown.isEmpty());
    QVERIFY(m_dlg->busyDialog()->isVisible());

    // The first upload stays unanswered, the apply follows one apply delay later.
    QTRY_COMPARE_WITH_TIMEOUT(m_node->tcpConnections(EncoderCaption::kControlPort).size(), 1, 15000);
    QVERIFY2(clock.elapsed() >= kSilentMs + kApplyDelayMs - 50, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->busyDialog()->isVisible(), kHangGuardMs);
    QVERIFY(m_node->waitTcpClosed(EncoderCaption::kControlPort, 1, kHangGuardMs));
    const QByteArray apply = m_node->tcpConnections(EncoderCaption::kControlPort).at(0).bytes;
    QCOMPARE(apply, EncoderCaption::controlRequest(2));

    // All six files went out in order, each on its own connection, as written.
    QVERIFY(m_node->waitTcpClosed(EncoderCaption::kUploadPort, 6, 15000));
    const QList<FakeTcpConnection> uploads = m_node->tcpConnections(EncoderCaption::kUploadPort);
    QCOMPARE(uploads.size(), 6);
    const QStringList order{"ch0osdtext.bin", "ch0osdinfo.txt", "ch1osdtext.bin",
                            "ch1osdinfo.txt", "ch2osdtext.bin", "ch2osdinfo.txt"};
    for (int i = 0; i < 6; ++i) {
        bool complete = false;
        const QList<FakeFileFrame> frames = FakeNode::decodeFiles(uploads.at(i).bytes, &complete);
        QVERIFY(complete);
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames.at(0).command, 0x6800u);
        QCOMPARE(frames.at(0).name, order.at(i));
        QCOMPARE(frames.at(0).length, frames.at(0).size + 68);
        QCOMPARE(frames.at(0).content, readFile("./" + order.at(i)));
    }
    const QByteArray info0 = readFile("./ch0osdinfo.txt");
    QVERIFY2(info0.startsWith("20,20,"), info0.constData());
    QVERIFY(!info0.endsWith('\n'));
    QVERIFY(readFile("./ch1osdinfo.txt").startsWith("12,12,"));
    QVERIFY(readFile("./ch2osdinfo.txt").startsWith("6,10,"));
    // The channel 0 picture's size is the raw file's: width x height words.
    const QList<QByteArray> parts = info0.split(',');
    QCOMPARE(readFile("./ch0osdtext.bin").size(), parts.at(2).toInt() * parts.at(3).toInt() * 2);
    QVERIFY(!m_dlg->isApplyPending());
    QCOMPARE(m_node->tcpConnections(EncoderCaption::kControlPort).size(), 1);

    const QJsonObject saved = QJsonDocument::fromJson(readFile("./osd.json")).object().value(nodeIp(2)).toObject();
    QCOMPARE(saved.value("text").toString(), QStringLiteral("Lobby 1"));
    QCOMPARE(saved.value("x").toInt(), 20);
    QCOMPARE(saved.value("frontClr").toString(), QStringLiteral("#FFFF0000"));
    QCOMPARE(saved.value("bgClr").toString(), QStringLiteral("#FFFFFF00"));
}

void TestEncodeSetFontDlg::answeringEncoderGetsNoApply()
{
    m_node->setTcpAnswer(EncoderCaption::kUploadPort, FakeNode::TcpAnswer::Bytes, QByteArray("ok"));
    open(nodeIp(2));
    // A non-number x counts as 0 and passes.
    fill(QStringLiteral("abc"), "abc", "20", "26", "30");
    // An answering encoder may end the uploads within the turns of the event loop that
    // run the submission, so the busy sign is counted when shown, not read afterwards.
    ShowCounter busyShown(m_dlg->busyDialog());
    button("SubMitBtn")->click();
    settle();
    QVERIFY(m_prompt.shown.isEmpty());
    QTRY_COMPARE(busyShown.shows, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->busyDialog()->isVisible(), 15000);
    QCOMPARE(m_node->tcpConnections(EncoderCaption::kUploadPort).size(), 6);
    QVERIFY(readFile("./ch0osdinfo.txt").startsWith("0,20,"));
    QVERIFY(!m_dlg->isApplyPending());
    QTest::qWait(kApplyDelayMs + 300);
    QVERIFY(m_node->tcpConnections(EncoderCaption::kControlPort).isEmpty());
}

void TestEncodeSetFontDlg::failedWriteSendsNoStaleFile()
{
    // An earlier submission's channel 1 files; this time channel 1's picture cannot be
    // written (a folder stands in its place).
    QVERIFY(QFile::remove("./ch1osdtext.bin") || !QFile::exists("./ch1osdtext.bin"));
    QVERIFY(QDir(".").mkdir("ch1osdtext.bin"));
    {
        QFile stale("./ch1osdinfo.txt");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
    }
    m_node->setTcpAnswer(EncoderCaption::kUploadPort, FakeNode::TcpAnswer::Bytes, QByteArray("ok"));
    open(nodeIp(2));
    fill(QStringLiteral("abc"), "20", "20", "26", "30");
    button("SubMitBtn")->click();
    settle();
    QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->busyDialog()->isVisible(), 15000);
    QVERIFY(QDir(".").rmdir("ch1osdtext.bin"));
    QStringList names;
    for (const FakeTcpConnection &c : m_node->tcpConnections(EncoderCaption::kUploadPort)) {
        const QList<FakeFileFrame> frames = FakeNode::decodeFiles(c.bytes);
        QCOMPARE(frames.size(), 1);
        names << frames.at(0).name;
        QVERIFY(frames.at(0).content != "stale");
    }
    QCOMPARE(names, QStringList({"ch0osdtext.bin", "ch0osdinfo.txt", "ch2osdtext.bin", "ch2osdinfo.txt"}));
    QVERIFY(!QFile::exists("./ch1osdinfo.txt"));
}

void TestEncodeSetFontDlg::clearSendsOneRequest()
{
    open(nodeIp(2));
    button("clearOSDBtn")->click();
    settle();
    QVERIFY(m_node->waitTcpClosed(EncoderCaption::kControlPort, 1, kHangGuardMs));
    QTest::qWait(300);
    const QList<FakeTcpConnection> requests = m_node->tcpConnections(EncoderCaption::kControlPort);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).bytes.size(), 158);
    QCOMPARE(qFromLittleEndian<quint16>(requests.at(0).bytes.constData() + 152), quint16(3));
    QCOMPARE(requests.at(0).bytes, EncoderCaption::controlRequest(3));
    QVERIFY(m_prompt.shown.isEmpty());
    QVERIFY(m_node->tcpConnections(EncoderCaption::kUploadPort).isEmpty());
}

void TestEncodeSetFontDlg::showAndHide()
{
    open(nodeIp(2));
    button("showBtn")->click();
    settle();
    QVERIFY(m_node->waitCommands(1));
    button("hideBtn")->click();
    settle();
    QVERIFY(m_node->waitCommands(2));
    const QList<FakeDatagram> sent = m_node->commands();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).bytes, QByteArray(R"({"cmd":"setosdstatus","status":1})"));
    QCOMPARE(sent.at(1).bytes, QByteArray(R"({"cmd":"setosdstatus","status":0})"));
}

void TestEncodeSetFontDlg::coloursAndTransparency()
{
    open(nodeIp(2));
    auto *label = m_dlg->findChild<QLabel *>(QStringLiteral("label_10"));
    QPushButton *toggle = button("bTransBgBtn");

    m_prompt.answer = QColor(0, 128, 0, 200);
    button("pushButton")->click();
    settle();
    QCOMPARE(m_dlg->textColor(), QColor(0, 128, 0, 200));
    QCOMPARE(button("pushButton")->styleSheet(), QStringLiteral("QPushButton{background-color:rgba(0, 128, 0, 200);}"));

    // A background picked with alpha 0 counts as transparent.
    m_prompt.answer = QColor(10, 20, 30, 0);
    button("pushButton_2")->click();
    settle();
    QVERIFY(m_dlg->isTransparent());
    QCOMPARE(toggle->text(), QStringLiteral("背景不透明"));
    const QString alpha = QString::number(int(QColorDialog::ShowAlphaChannel));
    QCOMPARE(m_prompt.colourDialogs, QStringList({"设置前景色|" + alpha, "设置背景色|" + alpha}));

    // The toggle flips the alpha and the texts, and keeps the colour.
    toggle->click();
    settle();
    QVERIFY(!m_dlg->isTransparent());
    QCOMPARE(m_dlg->backgroundColor(), QColor(10, 20, 30, 255));
    QCOMPARE(toggle->text(), QStringLiteral("背景透明"));
    QCOMPARE(label->text(), QStringLiteral("不透明"));
    toggle->click();
    settle();
    QVERIFY(m_dlg->isTransparent());
    QCOMPARE(m_dlg->backgroundColor(), QColor(10, 20, 30, 0));
    QCOMPARE(toggle->text(), QStringLiteral("背景不透明"));
    QCOMPARE(label->text(), QStringLiteral("透明"));
    QCOMPARE(button("pushButton_2")->styleSheet(),
             QStringLiteral("QPushButton{background-color:rgba(10, 20, 30, 0);}"));

    // A cancelled colour dialog changes nothing.
    m_prompt.answer = QColor();
    button("pushButton")->click();
    settle();
    QCOMPARE(m_dlg->textColor(), QColor(0, 128, 0, 200));
}

void TestEncodeSetFontDlg::switchingEncoderMovesPreview()
{
    const QString first = nodeIp(2);
    const QString second = nodeIp(3);
    EncoderCaption::Settings s;
    s.text = QStringLiteral("kept");
    QVERIFY(EncoderCaption::saveSettings("./osd.json", first, s));
    open(first);
    auto *box = m_dlg->findChild<QComboBox *>(QStringLiteral("comboBox"));
    box->addItem(second, second);
    box->setCurrentIndex(1);
    settle();
    QCOMPARE(m_dlg->currentIp(), second);
    QVERIFY(VideoClientManager::instance()->views(streamKey(first)).isEmpty());
    QCOMPARE(VideoClientManager::instance()->views(streamKey(second)).size(), 1);
    // The form keeps showing the settings of the encoder the dialog was opened for.
    QCOMPARE(edit("lineEdit")->text(), QStringLiteral("kept"));
    m_dlg.reset();
    QVERIFY(VideoClientManager::instance()->views(streamKey(second)).isEmpty());
}

void TestEncodeSetFontDlg::screenshot()
{
    open(nodeIp(2));
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    QCOMPARE(m_dlg->size(), QSize(1064, 464));
    QWidget *container = m_dlg->findChild<QWidget *>(QStringLiteral("widget_3"));
    QCOMPARE(container->geometry(), QRect((1064 - 670) / 2, (464 - 440) / 2, 670, 440));
    const QImage shot = m_dlg->grab().toImage();
    QVERIFY(keepArtifact(shot, QStringLiteral("encodesetfontdlg.png")));
    QCOMPARE(shot.pixelColor(3, 3), QColor(5, 96, 136));
    QCOMPARE(shot.pixelColor(1060, 460), QColor(5, 96, 136));
    auto centre = [&](const char *name) {
        QWidget *w = button(name);
        return shot.pixelColor(w->mapTo(m_dlg.get(), w->rect().center()));
    };
    // The style shades the buttons a little: their hue is what shows the colour.
    const QColor text = centre("pushButton");
    QVERIFY2(text.red() > 200 && text.green() < 150 && text.blue() < 150, qPrintable(text.name()));
    const QColor bg = centre("pushButton_2");
    QVERIFY2(bg.red() > 200 && bg.green() > 200 && bg.blue() < 120, qPrintable(bg.name()));

    // Narrower: the container stays centred.
    m_dlg->resize(800, 464);
    QTRY_COMPARE(container->geometry(), QRect((800 - 670) / 2, (464 - 440) / 2, 670, 440));
}

VELSTRO_ISOLATED_TEST_MAIN(TestEncodeSetFontDlg, QApplication)
#include "tst_encodesetfontdlg.moc"
