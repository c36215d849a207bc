#pragma once

#include <QTableWidgetItem>

// A table cell holding a dotted IPv4 address that sorts by the address's value, so
// "10.0.0.9" comes before "10.0.0.10". Missing parts count as 0, as do parts that
// are not numbers.
class IPTableWidgetItem : public QTableWidgetItem
{
public:
    explicit IPTableWidgetItem(const QString &text, int type = Type) : QTableWidgetItem(text, type) {}

    bool operator<(const QTableWidgetItem &other) const override;

    // The address packed as a 32-bit number, first part highest.
    static quint32 addressValue(const QString &text);
};

// A table cell that sorts by its text read as a decimal integer (not a number: 0).
class NumberTableWidgetItem : public QTableWidgetItem
{
public:
    explicit NumberTableWidgetItem(const QString &text, int type = Type) : QTableWidgetItem(text, type) {}

    bool operator<(const QTableWidgetItem &other) const override;
};
