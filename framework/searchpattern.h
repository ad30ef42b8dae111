#pragma once

#include <QRegularExpression>
#include <QString>

// The live search of every list window and picker: the text is a regular
// expression as typed, matched regardless of case, in which "е" and "ё" stand
// for each other (people write either). A text that does not compile gives an
// invalid expression, which the search proxy takes as matching nothing.
class SearchPattern
{
public:
    SearchPattern() = delete;

    static QString prepare(const QString &text);
    static QRegularExpression fromText(const QString &text);
    // Whether the text holds no character with a meaning in an expression: a
    // plain text, searched for as it is.
    static bool isPlain(const QString &text);
};
