/*
 * Splits a programme file into lines and settles its encoding before any line is handed out. The
 * constructor converts a UTF-16 file to UTF-8, or counts valid and broken UTF-8 sequences to
 * choose between UTF-8 and Windows-1251. These passes share one read position with next(), so each
 * rewinds when it is done. A damaged file leaves a message in the refusal, which a caller should
 * look at before reading lines.
 */
#include "editors/curriculumsfilelines.h"

#include <QLocale>
#include <QTextCodec>
#include <QtEndian>

#include <algorithm>

namespace {

const QByteArray bom("\xEF\xBB\xBF");
const QByteArray utf16LittleEndian("\xFF\xFE");
const QByteArray utf16BigEndian("\xFE\xFF");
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
    // The bounds check stands before at[1] is read. The narrowed range of the second byte does the
    // rest: E0 80 80 is overlong and fails since 80 is below A0, and ED A0 80, a surrogate, fails
    // since A0 is above 9F.
    if (length == 0 || end - at < length || at[1] < lowest || at[1] > highest)
        return 0;
    for (int next = 2; next < length; ++next) {
        if (at[next] < 0x80 || at[next] > 0xBF)
            return 0;
    }
    return length;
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
    // In "рТПЗ" the word starts small and the second letter is a capital, so the name fails. In
    // "ооо Заря" the space ends the first word, and the capital starts a new one.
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
    if (bytes.startsWith(utf16LittleEndian) || bytes.startsWith(utf16BigEndian)) {
        readUtf16(bytes.startsWith(utf16BigEndian));
        return;
    }
    Utf8Count total;
    const int firstBroken = countLines(total);
    // With 40 valid sequences and 2 broken ones the file counts as damaged UTF-8 and is refused;
    // with 3 valid and 900 broken it is read as Windows-1251, and so is a tie.
    const bool utf8 = first > 0 || total.broken == 0 || total.multiByte > total.broken;
    codec = QTextCodec::codecForName(utf8 ? "UTF-8" : "Windows-1251");
    if (utf8 && firstBroken > 0)
        refusal = QStringLiteral("Файл повреждён: в строке %1 неверная последовательность байтов UTF-8.")
                      .arg(russianNumber(firstBroken));
    else if (!utf8)
        checkNames();
}

CurriculumsFileLines::Utf8Count CurriculumsFileLines::countUtf8(const QByteArray &line)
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
            // One byte forward, not a whole sequence, so that a valid character right after the
            // damage is still found. E2 82 41 gives two broken bytes and then a plain letter.
            ++at;
        }
    }
    return count;
}

int CurriculumsFileLines::countLines(Utf8Count &total)
{
    int firstBroken = 0;
    while (!atEnd()) {
        const Utf8Count count = countUtf8(nextBytes());
        // Added to the member without a reset, so this method must run once per object; the
        // constructor's two paths each call it once.
        ++lineCount;
        total.multiByte += count.multiByte;
        total.broken += count.broken;
        if (count.broken > 0 && firstBroken == 0)
            firstBroken = lineCount;
    }
    rewind();
    return firstBroken;
}

void CurriculumsFileLines::readUtf16(bool bigEndian)
{
    const auto *units = reinterpret_cast<const uchar *>(bytes.constData()) + utf16LittleEndian.size();
    // The division drops an odd last byte: 9 bytes give (9 - 2) / 2 = 3 units, and the odd size
    // marks the file as broken below.
    const int count = (bytes.size() - utf16LittleEndian.size()) / 2;
    const auto unit = [units, bigEndian](int index) {
        const uchar *at = units + 2 * index;
        return QChar(bigEndian ? qFromBigEndian<quint16>(at) : qFromLittleEndian<quint16>(at));
    };
    // A file cut within a character ends in half of one.
    bool broken = bytes.size() % 2 != 0;
    QString text;
    text.reserve(count);
    for (int index = 0; index < count; ++index) {
        const QChar character = unit(index);
        // The index is checked before the next unit is read. A surrogate without its partner falls
        // to the next branch and ends the reading.
        if (character.isHighSurrogate() && index + 1 < count && unit(index + 1).isLowSurrogate()) {
            text += character;
            text += unit(++index);
        } else if (character.isSurrogate()) {
            broken = true;
            break;
        } else {
            text += character;
        }
    }
    // The conversion comes before any splitting into lines, because a byte 0A can be half of a
    // UTF-16 character, as in U+040A. It also ends the use of `units`, which points into the old
    // bytes.
    bytes = text.toUtf8();
    first = 0;
    position = 0;
    codec = QTextCodec::codecForName("UTF-8");
    Utf8Count total;
    countLines(total);
    if (!broken)
        return;
    // The text read ends where the damage begins: in its last line, or in the next.
    const bool lineEnded = bytes.isEmpty() || bytes.endsWith('\n') || bytes.endsWith('\r');
    refusal = QStringLiteral("Файл повреждён: в строке %1 неверная последовательность UTF-16.")
                  .arg(russianNumber(lineCount + (lineEnded ? 1 : 0)));
}

QString CurriculumsFileLines::next()
{
    // Call it while atEnd() is false: nextBytes() does not check the position itself.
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
    const char *const start = bytes.constData() + position;
    const char *const end = bytes.constData() + bytes.size();
    const char *const lineEnd = std::find_if(start, end, [](char byte) { return byte == '\n' || byte == '\r'; });
    // For "ab\r\ncd" the position goes from 0 to 3 and, past the LF, to 4. A last line without an
    // end moves it one past the size, which is why atEnd() compares with >=.
    position += int(lineEnd - start) + 1;
    if (lineEnd != end && *lineEnd == '\r' && lineEnd + 1 != end && lineEnd[1] == '\n')
        ++position;
    // Not a copy: the result points into `bytes` and holds as long as they stay unchanged.
    return QByteArray::fromRawData(start, int(lineEnd - start));
}

// The header's names are no programme's.
void CurriculumsFileLines::checkNames()
{
    if (!atEnd())
        nextBytes();
    for (int line = 2; !atEnd(); ++line) {
        // A line with no second field gives an empty name, which passes.
        const QString name = next().section(QLatin1Char(';'), nameField, nameField);
        if (!readsAsRussian(name)) {
            refusal = QStringLiteral("Файл не в UTF-8 и не в Windows-1251: наименование в строке %1 («%2») "
                                     "не читается как русский текст.")
                          .arg(russianNumber(line), shown(name));
            break;
        }
    }
    // Without this, next() would go on from where the check stopped instead of from the header.
    rewind();
}
