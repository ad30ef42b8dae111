#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// The lines of the outside system's programme file, without their ends, decoded
// one at a time; a closing line end starts no line. A BOM names UTF-8; without
// one, a file whose every line is valid UTF-8 is read as such, and one with
// broken sequences as the outside system's Windows-1251, unless its valid
// sequences outnumber the broken ones: that is UTF-8 damaged, never another
// encoding. A file that cannot be read as it stands says why, and names the line.
class CurriculumsFileLines
{
public:
    explicit CurriculumsFileLines(const QByteArray &bytes);

    // Why the file is refused, a sentence naming its first bad line; empty when it is read.
    QString problem() const { return refusal; }
    int count() const { return lineCount; }
    bool atEnd() const { return position >= bytes.size(); }
    QString next();

    // The file's text as the log shows it: a long one cut, so that laying it out costs nothing.
    static QString shown(const QString &text);

private:
    QByteArray nextBytes();
    void rewind() { position = first; }
    // The first name, in a file read as Windows-1251, that reads as no Russian text.
    void checkNames();

    const QByteArray &bytes;
    const int first;
    int position;
    int lineCount = 0;
    QTextCodec *codec = nullptr;
    QString refusal;
};
