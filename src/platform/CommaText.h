#pragma once
// Lists kept as one line of comma text (settings values, fonts, unit tables).
#include <QString>
#include <QStringList>

// Items are split at commas; blanks and control characters around an item are skipped; a
// quoted item runs to its closing quote with "" standing for one quote; an unquoted item ends
// at a comma or at any character of code 32 or less; ",," gives an empty item; a trailing
// comma adds none.
QStringList CommaTextSplit(const QString &text);

// Items holding blanks, commas, quotes or control characters are quoted (quotes doubled);
// an empty item is written as "" so it survives a read back.
QString CommaTextJoin(const QStringList &items);
QString CommaTextQuote(const QString &item);
