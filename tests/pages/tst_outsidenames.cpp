// Names from outside (stored sources, scenes, outputs, peers' names) are shown as the text
// they are: a name that looks like markup naming a picture file, <img src="...">, is shown
// literally in the tool tips and labels that show names, and the file it names is never
// decoded (a 765-byte JPEG claiming 30000 x 30000 would cost gigabytes); plain names show
// as before.
#include "base/plaintext.h"
#include "core/prompt.h"
#include "matrix/matrixunitwindow.h"
#include "settings/kvmcontrolform.h"
#include "sources/previewitemwidget.h"
#include "sources/srcgrouplistwidget.h"
#include "wall/unitwindow.h"
#include "widgets/myqlabel.h"

#include "db/sourcetable.h"

#include "dbtestcase.h"
#include "fakenode.h"
#include "lyingpicture.h"
#include "residentsize.h"
#include "sourcerows.h"
#include "testenv.h"
#include "testfiles.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// What a label shows a reader: its text as written when it takes it as plain text, the
// text its markup renders otherwise (an <img> renders as one object character).
QString shownText(const QLabel *label)
{
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    return rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
}

// Lays the label out and paints it, as showing it on screen does.
QString render(QLabel *label)
{
    label->adjustSize();
    label->grab();
    return shownText(label);
}

// Shows a place holding name and returns the text it shows; empty when the place did
// not come up.
using Place = std::function<QString(const QString &name)>;

} // namespace

Q_DECLARE_METATYPE(Place)

namespace {

class TestOutsideNames : public DbTestCase
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> m_env;
    QString m_picture;

    // A source named name in a tree on screen, hovered: the text of the tool tip it shows.
    QString sourceToolTip(const QString &name)
    {
        exec(QStringLiteral("INSERT OR IGNORE INTO dp_user (id, name) VALUES (0, 'admin')"));
        exec(QStringLiteral("DELETE FROM dp_user_source"));
        exec(QStringLiteral("DELETE FROM dp_source"));
        DataQRM_Source_DevInfo row =
            encoderChannelRow("s1", name.toUtf8(), FakeNode::address(FakeNodeBlock::SourceTree, 200).toLatin1());
        row.group_id = 0; // at the top of the tree
        if (SQLiteDB::SourceTable().add(&row, 0) != 0)
            return QString();
        SrcGroupListWidget tree(DevsMantainTiming{}, nullptr);
        tree.resize(300, 400);
        tree.show();
        QTreeWidgetItem *item = nullptr;
        for (QTreeWidgetItemIterator it(tree.treeWidget()); *it; ++it)
            if ((*it)->text(0) == name)
                item = *it;
        if (!item)
            return QString();
        emit tree.treeWidget()->itemEntered(item, 0);
        const QString tip = item->toolTip(0);
        QToolTip::showText(QPoint(100, 100), tip, tree.treeWidget());
        QLabel *shown = nullptr;
        for (QWidget *w : QApplication::allWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                shown = qobject_cast<QLabel *>(w);
        const QString text = shown && shown->text() == tip ? render(shown) : QString();
        QToolTip::hideText();
        return text;
    }

    // A message quoting name in the standard prompt's message box, as the box shows it.
    static QString messageBox(const QString &name)
    {
        QString text;
        QTimer::singleShot(0, [&text] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
                text = render(label);
            box->done(QMessageBox::Ok);
        });
        // Bounded: a box nobody closes is closed here.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Ok);
        });
        guard.start(30000);
        Prompt().information(QStringLiteral("t"), name, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoButton);
        return text;
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->isValid());
        const QByteArray lying = jpegClaiming(30000, 30000);
        QVERIFY(!lying.isEmpty());
        m_picture = m_env->path(QStringLiteral("lying.jpg"));
        QVERIFY(writeFile(m_picture, lying));
    }
    void cleanupTestCase() { m_env.reset(); }

    void toolTipText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Camera 1" << "Camera 1";
        QTest::newRow("plain with an angle bracket") << "size < 3 kB" << "size < 3 kB";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("picture")
            << "<img src=x.jpg>" << "<p style='white-space:pre-wrap'>&lt;img src=x.jpg&gt;</p>";
        QTest::newRow("markup after a word") << "cam <b>1</b>"
                                             << "<p style='white-space:pre-wrap'>cam &lt;b&gt;1&lt;/b&gt;</p>";
        QTest::newRow("escaped entity") << "a &lt; b" << "<p style='white-space:pre-wrap'>a &amp;lt; b</p>";
    }
    // Plain texts come back byte for byte; what Qt would take as markup is escaped.
    void toolTipText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(plainToolTip(text), expected);
    }

    void namesShownLiterally_data()
    {
        QTest::addColumn<Place>("place");
        QTest::newRow("source tool tip in the tree") << Place([this](const QString &n) { return sourceToolTip(n); });
        QTest::newRow("page or scene list label") << Place([](const QString &n) {
            MyQLabel label;
            label.setTextStyle(n, 12, 0, QStringLiteral("#ffffff"), QString());
            label.show();
            return render(&label);
        });
        QTest::newRow("preview tile title") << Place([](const QString &n) {
            PreviewItemWidget tile{QString()};
            tile.setTitle(n);
            tile.show();
            auto *label = tile.findChild<QLabel *>(QStringLiteral("wintitle"));
            return label ? render(label) : QString();
        });
        QTest::newRow("wall window title") << Place([](const QString &n) {
            QWidget parent;
            auto *window = new UnitWindow(7, n, &parent);
            parent.show();
            auto *label = window->findChild<QLabel *>(QStringLiteral("wintitle"));
            return label ? render(label).section(QLatin1Char('-'), 1) : QString();
        });
        QTest::newRow("matrix output title") << Place([](const QString &n) {
            QWidget parent;
            auto *window = new MatrixUnitWindow(7, QStringLiteral("source"), n, &parent);
            parent.show();
            for (QLabel *label : window->findChildren<QLabel *>(QStringLiteral("wintitle")))
                if (label->text() == n)
                    return render(label);
            return QString();
        });
        QTest::newRow("control panel title") << Place([](const QString &n) {
            KvmControlForm form;
            form.setTitle(n);
            form.show();
            for (QLabel *label : form.findChildren<QLabel *>())
                if (label->text() == n)
                    return render(label);
            return QString();
        });
        QTest::newRow("message box") << Place([](const QString &n) { return messageBox(n); });
    }
    // The hostile name shows as written and costs what a plain name costs, measured in the
    // same run: the picture it names is never decoded.
    void namesShownLiterally()
    {
        QFETCH(Place, place);
        const QString plain = QStringLiteral("Camera 1");
        const QString hostile = QStringLiteral("<img src=\"%1\">").arg(m_picture);

        const bool peaks = resetPeakResident();
        qint64 before = peakResidentKb();
        QCOMPARE(place(plain), plain);
        const qint64 plainKb = peakResidentKb() - before;

        resetPeakResident();
        before = peakResidentKb();
        const QString shown = place(hostile);
        const qint64 hostileKb = peakResidentKb() - before;
        qInfo("peak growth: plain name %lld kB, picture name %lld kB", plainKb, hostileKb);
        QCOMPARE(shown, hostile);
        // The decoded picture would take 30000 x 30000 x 4 bytes, 3.4 GB.
        if (peaks && kResidentSizeMeaningful)
            QVERIFY2(hostileKb < plainKb + 64 * 1024, qPrintable(QStringLiteral("%1 kB").arg(hostileKb)));
    }
};

} // namespace

QTEST_MAIN(TestOutsideNames)
#include "tst_outsidenames.moc"
