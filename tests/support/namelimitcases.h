#pragma once

// The name field of the scene and plan editors keeps at most 63 UTF-8 bytes of whole
// characters. Header only: the rows both editors' tests share, and the way a name
// reaches the field.
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QtTest>

// Columns "typed" and "kept".
inline void addNameLimitRows()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    const QString wide(21, QChar(0x4E2D)); // 21 three-byte characters: 63 bytes
    QTest::newRow("63 bytes") << wide << wide;
    QTest::newRow("66 bytes") << wide + QChar(0x4E2D) << wide;
    QTest::newRow("70 one-byte") << QString(70, 'a') << QString(63, 'a');
    // An emoji is two UTF-16 halves and four UTF-8 bytes: it goes whole.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("62 one-byte and an emoji") << QString(62, 'a') + emoji << QString(62, 'a');
    QTest::newRow("59 one-byte and an emoji") << QString(59, 'a') + emoji + "b" << QString(59, 'a') + emoji;
}

// Empties the field and commits text as an input method delivers it: whole characters,
// an emoji's two halves at once.
inline void enterName(QLineEdit *field, const QString &text)
{
    field->clear();
    QInputMethodEvent input;
    input.setCommitString(text);
    QApplication::sendEvent(field, &input);
}
