#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// The lines of the outside system's programme file, without their ends, decoded
// one at a time. A line ends in LF, CR LF or CR alone, as editors write them; a
// closing line end starts no line. A BOM names UTF-8 or UTF-16 (either byte
// order); without one, a file whose every line is valid UTF-8 is read as such,
// and one with broken sequences as the outside system's Windows-1251, unless its
// valid sequences outnumber the broken ones: that is UTF-8 damaged, never another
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
    // Characters of more than one byte, and bytes that are no part of valid UTF-8.
    struct Utf8Count
    {
        int multiByte = 0;
        int broken = 0;
    };
    static Utf8Count countUtf8(const QByteArray &line);
    // Counts the lines and adds up their UTF-8; the first line with a byte that breaks it, or 0.
    int countLines(Utf8Count &total);
    // A file that starts with the BOM of UTF-16: its text, after the BOM, held as
    // UTF-8. Refused, naming the line, when it breaks UTF-16.
    void readUtf16(bool bigEndian);
    // The first name, in a file read as Windows-1251, that reads as no Russian text.
    void checkNames();

    // The file's bytes; a UTF-16 file's text as UTF-8.
    QByteArray bytes;
    int first;
    int position;
    int lineCount = 0;
    QTextCodec *codec = nullptr;
    QString refusal;
};
