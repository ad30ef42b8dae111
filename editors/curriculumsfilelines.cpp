#include "editors/curriculumsfilelines.h"

#include <QLocale>
#include <QTextCodec>

namespace {

const QByteArray bom("\xEF\xBB\xBF");
// The field of a line that holds the programme's name.
constexpr int nameField = 1;
// Characters of a file's text the log shows.
constexpr int longestShown = 200;

// The length of the valid UTF-8 sequence of more than one byte at `at`, or 0
// (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF).
int sequenceLength(const uchar *at, const uchar *end)
{
    const uchar lead = *at;
    uchar lowest = 0x80;
    uchar highest = 0xBF;
    int length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = lead == 0xE0 ? 0xA0 : lowest;
        highest = lead == 0xED ? 0x9F : highest;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = lead == 0xF0 ? 0x90 : lowest;
        highest = lead == 0xF4 ? 0x8F : highest;
    }
    if (length == 0 || end - at < length || at[1] < lowest || at[1] > highest)
        return 0;
    for (int next = 2; next < length; ++next) {
        if (at[next] < 0x80 || at[next] > 0xBF)
            return 0;
    }
    return length;
}

// A line's characters of more than one byte and its bytes that are no part of
// valid UTF-8.
struct Utf8Count
{
    int multiByte = 0;
    int broken = 0;
};

Utf8Count countUtf8(const QByteArray &line)
{
    Utf8Count count;
    const auto *at = reinterpret_cast<const uchar *>(line.constData());
    const uchar *const end = at + line.size();
    while (at < end) {
        if (*at < 0x80) {
            ++at;
            continue;
        }
        const int length = sequenceLength(at, end);
        if (length > 0) {
            ++count.multiByte;
            at += length;
        } else {
            ++count.broken;
            ++at;
        }
    }
    return count;
}

bool isCyrillicLetter(QChar character)
{
    return character.isLetter() && character.script() == QChar::Script_Cyrillic;
}

// No word of Cyrillic letters starts with a small letter and goes on with a
// capital, as KOI8-R read as Windows-1251 gives ("рТПЗТБННБ"). Capitals after
// a capital ("КамАЗ") are Russian all the same.
bool readsAsRussian(const QString &name)
{
    bool inWord = false;
    bool startsSmall = false;
    for (const QChar character : name) {
        if (!isCyrillicLetter(character)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            startsSmall = character.isLower();
        } else if (startsSmall && character.isUpper()) {
            return false;
        }
    }
    return true;
}

QString russianNumber(int number)
{
    return QLocale(QLocale::Russian).toString(number);
}

} // namespace

CurriculumsFileLines::CurriculumsFileLines(const QByteArray &bytes)
    : bytes(bytes)
    , first(bytes.startsWith(bom) ? bom.size() : 0)
    , position(first)
{
    Utf8Count total;
    int firstBroken = 0;
    while (!atEnd()) {
        const Utf8Count count = countUtf8(nextBytes());
        ++lineCount;
        total.multiByte += count.multiByte;
        total.broken += count.broken;
        if (count.broken > 0 && firstBroken == 0)
            firstBroken = lineCount;
    }
    rewind();
    const bool utf8 = first > 0 || total.broken == 0 || total.multiByte > total.broken;
    codec = QTextCodec::codecForName(utf8 ? "UTF-8" : "Windows-1251");
    if (utf8 && firstBroken > 0)
        refusal = QStringLiteral("Файл повреждён: в строке %1 неверная последовательность байтов UTF-8.")
                      .arg(russianNumber(firstBroken));
    else if (!utf8)
        checkNames();
}

QString CurriculumsFileLines::next()
{
    return codec->toUnicode(nextBytes());
}

QString CurriculumsFileLines::shown(const QString &text)
{
    if (text.size() <= longestShown)
        return text;
    return text.left(longestShown) + QStringLiteral("… (всего знаков: %1)").arg(russianNumber(text.size()));
}

QByteArray CurriculumsFileLines::nextBytes()
{
    int end = bytes.indexOf('\n', position);
    if (end < 0)
        end = bytes.size();
    QByteArray line = QByteArray::fromRawData(bytes.constData() + position, end - position);
    position = end + 1;
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// The header's names are no programme's.
void CurriculumsFileLines::checkNames()
{
    if (!atEnd())
        nextBytes();
    for (int line = 2; !atEnd(); ++line) {
        const QString name = next().section(QLatin1Char(';'), nameField, nameField);
        if (!readsAsRussian(name)) {
            refusal = QStringLiteral("Файл не в UTF-8 и не в Windows-1251: наименование в строке %1 («%2») "
                                     "не читается как русский текст.")
                          .arg(russianNumber(line), shown(name));
            break;
        }
    }
    rewind();
}
