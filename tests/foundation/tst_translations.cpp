// The checked-in translation files: they hold exactly the texts the code hands to tr(),
// every one finished, with the placeholders of its source and the words of its language.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Runs lupdate over the source tree, compares the (context, source) pairs it finds with those in
// each .ts file, then checks the translations themselves. readTs() flattens a file into Message
// records, keys() reduces them to a set of joined strings, and the test slots compare sets or walk
// the records. initTestCase() has to run before the rest, because it fills m_codeTexts, against
// which the files are compared. Each test slot reads its language file afresh.
struct Message
{
    QString context;
    QString source;
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete" or empty
};

// Picks up text by element name alone while streaming. On an open or XML error it fills *error and
// still returns what it has read so far, so a caller has to look at *error before relying on the
// list. On success *error is left untouched.
QList<Message> readTs(const QString &path, QString *error)
{
    QList<Message> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "cannot open " + path;
        return out;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("message"))
            current = Message{context, {}, {}, {}};
        else if (xml.name() == QLatin1String("source"))
            current.source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            // The attributes have to be read first: readElementText() moves the reader on to the
            // end tag, where they are gone.
            current.type = xml.attributes().value("type").toString();
            // readElementText() accepts no child elements by default, so plural forms nested in a
            // translation would end the parse with an error.
            current.translation = xml.readElementText();
            // The record is stored only here, so a message without a translation element leaves no
            // entry.
            out << current;
        }
    }
    if (xml.hasError())
        *error = path + ": " + xml.errorString();
    return out;
}

QString tsPath(const QString &lang)
{
    return QStringLiteral(VELSTRO_SOURCE_DIR "/translations/language_%1.ts").arg(lang);
}

// XML 1.0 does not allow the character 0x1f in text, so it can join the two parts without
// ambiguity: ("ab", "c") and ("a", "bc") give different keys. Repeated pairs collapse into one,
// which is how a caller can detect duplicates by size.
QSet<QString> keys(const QList<Message> &messages)
{
    QSet<QString> out;
    for (const Message &m : messages)
        out << m.context + QChar(0x1f) + m.source;
    return out;
}

// One character from U+4E00 to U+9FFF is enough; fullwidth punctuation alone does not count.
bool hasHan(const QString &text)
{
    static const QRegularExpression han(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    return han.match(text).hasMatch();
}

// Sorting lets a translation reorder its arguments but not drop, add or repeat one: "%2 of %1" and
// "%1 / %2" both give %1, %2. The L stays in the captured text, so "%L1" and "%1" differ.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("%L?\\d+"));
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();)
        out << it.next().captured();
    out.sort();
    return out;
}

// Makes a key from keys() readable in a failure message, where the separator would be invisible.
QString describe(const QString &key)
{
    return QString(key).replace(QChar(0x1f), QStringLiteral(" / "));
}

} // namespace

// Qt Test pairs a slot with the one of the same name plus _data and runs it once per row; QFETCH
// finds a value by its column name.
class TestTranslations : public QObject
{
    Q_OBJECT
    QSet<QString> m_codeTexts;

private slots:
    // Qt Test runs this once before the test functions, and none of them run if a check here
    // fails.
    void initTestCase()
    {
        // lupdate over src/ into a scratch file: the (context, source) pairs of the code.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString out = dir.filePath("code.ts");
        QProcess lupdate;
        lupdate.setWorkingDirectory(VELSTRO_SOURCE_DIR);
        // "src" is relative to the working directory set above. The scratch file does not exist
        // yet, so it cannot carry over vanished entries.
        lupdate.start(VELSTRO_LUPDATE, {"-silent", "-recursive", "src", "-locations", "none", "-ts", out});
        // This also fails when the tool could not be started.
        QVERIFY(lupdate.waitForFinished(120000));
        QCOMPARE(lupdate.exitCode(), 0);
        QString error;
        m_codeTexts = keys(readTs(out, &error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // A run that exits with 0 but finds next to nothing stops here, instead of showing up
        // later as a long list of extra texts.
        QVERIFY(m_codeTexts.size() > 40);
    }

    // everyMessageIsTranslated_data() calls this too, so a language added here gets both tests.
    void filesHoldTheCodesTexts_data()
    {
        QTest::addColumn<QString>("lang");
        for (const char *lang : {"cn", "zh_tw", "en", "ru"})
            QTest::newRow(lang) << lang;
    }
    void filesHoldTheCodesTexts()
    {
        QFETCH(QString, lang);
        QString error;
        const QList<Message> messages = readTs(tsPath(lang), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QSet<QString> file = keys(messages);
        QCOMPARE(file.size(), messages.size()); // no pair twice
        QStringList missing, extra;
        for (const QString &k : m_codeTexts - file)
            missing << describe(k);
        for (const QString &k : file - m_codeTexts)
            extra << describe(k);
        QVERIFY2(missing.isEmpty(), qPrintable("not in the file (run the update_translations target): " + missing.join(" | ")));
        QVERIFY2(extra.isEmpty(), qPrintable("no longer in the code: " + extra.join(" | ")));
    }

    // Every message finished, nothing vanished or obsolete, placeholders kept, and the
    // script of the language. The Simplified Chinese file leaves its Chinese sources
    // unfinished (they show as written) and translates only the others.
    void everyMessageIsTranslated_data() { filesHoldTheCodesTexts_data(); }
    void everyMessageIsTranslated()
    {
        QFETCH(QString, lang);
        QString error;
        const QList<Message> messages = readTs(tsPath(lang), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04ff}]"));
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        static const QRegularExpression mainland(QStringLiteral("[设删节组场选网络数据时间]|設置|支持|窗口|信號|攝像頭|大屏"));
        // Faults are gathered and reported together, so one run shows all of them for a language.
        QStringList faults;
        for (const Message &m : messages) {
            const QString where = m.context + " / " + m.source + ": ";
            // tr() falls back to the source for an unfinished entry, so these need no text. The
            // continue skips the checks below, which would report them as marked and empty.
            if (lang == "cn" && hasHan(m.source)) {
                if (m.type != "unfinished" || !m.translation.isEmpty())
                    faults << where + "a Chinese source stays unfinished";
                continue;
            }
            if (!m.type.isEmpty())
                faults << where + "marked " + m.type;
            if (m.translation.isEmpty())
                faults << where + "empty";
            if (placeholders(m.translation) != placeholders(m.source))
                faults << where + "placeholders differ";
            if (lang == "en") {
                // 0x7e is '~', the last printable ASCII character. The break keeps it to one
                // report per message.
                for (const QChar c : m.translation)
                    if (c.unicode() > 0x7e) {
                        faults << where + "not ASCII: " + m.translation;
                        break;
                    }
            } else if (lang == "ru") {
                // Latin-only sources stay readable in Russian only when translated, except
                // names such as KVM that have no Russian form.
                if (!m.translation.contains(cyrillic) && !m.source.contains(latin))
                    faults << where + "no Cyrillic: " + m.translation;
            } else if (lang == "zh_tw") {
                if (m.translation.contains(mainland))
                    faults << where + "mainland form: " + m.translation;
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // The words the operator meets most, in each language (a table of known texts, so a
    // file that copies its sources through still fails).
    void knownTexts_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        const struct
        {
            const char *context, *source, *zhTw, *en, *ru;
        } rows[] = {
            {"PageWidget", "提示", "提示", "Notice", "Уведомление"},
            {"MyInputDlg", "确定", "確定", "OK", "ОК"},
            {"MyInputDlg", "取消", "取消", "Cancel", "Отмена"},
            {"PageWidget", "裁剪", "裁切", "Crop", "Обрезка"},
            {"PageWidget", "大屏不存在", "視訊牆不存在", "The video wall does not exist", "Видеостена не существует"},
            {"UIData", "全屏", "全螢幕", "Full screen", "Во весь экран"},
            {"Screen", "禁止叠加", "禁止重疊", "Windows must not overlap", "Наложение окон запрещено"},
        };
        // Each table row becomes three test rows, one per language, whose names carry the language
        // and the source text.
        for (const auto &r : rows) {
            QTest::addRow("zh_tw %s", r.source) << "zh_tw" << r.context << r.source << QString::fromUtf8(r.zhTw);
            QTest::addRow("en %s", r.source) << "en" << r.context << r.source << QString::fromUtf8(r.en);
            QTest::addRow("ru %s", r.source) << "ru" << r.context << r.source << QString::fromUtf8(r.ru);
        }
    }
    void knownTexts()
    {
        QFETCH(QString, lang);
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QString error;
        // A file that cannot be opened gives an empty list and so ends in the QFAIL below.
        for (const Message &m : readTs(tsPath(lang), &error))
            if (m.context == context && m.source == source) {
                QCOMPARE(m.translation, expected);
                return;
            }
        QFAIL(qPrintable("no entry " + context + " / " + source));
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
