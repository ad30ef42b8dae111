/*
 * Folds characters one by one and searches a text for a folded needle. The constructor folds the
 * needle and fills Horspool's shifts from the folded form; foundIn() then either runs
 * searchQuick() over the text as it stands or folds a copy whole. Needle and text must be folded
 * with the same `yo`, or equal letters would not match.
 */
#include "framework/foldedneedle.h"

#include <atomic>

namespace {

// The folded form of a character of the short way, or 0 for any other.
inline ushort quickFold(ushort code, bool yo)
{
    // NUL comes back as 0 as well, so callers cannot tell it from a character outside the short
    // way.
    if (code < 0x80)
        return code >= 'A' && code <= 'Z' ? code + 0x20 : code;
    ushort folded;
    if (code >= 0x410 && code <= 0x42f)
        folded = code + 0x20; // А–Я
    else if (code >= 0x400 && code <= 0x40f)
        folded = code + 0x50; // Ѐ–Џ, Ё among them
    else if (code >= 0x430 && code <= 0x45f)
        folded = code;
    else
        return 0;
    // Runs after the case step, so Ё (0x401, folded to 0x451) ends as е too.
    return yo && folded == 0x0451 ? 0x0435 : folded; // ё → е
}

// quickFold of every character below 0x460, looked up while searching.
struct FoldTable
{
    explicit FoldTable(bool yo)
    {
        for (ushort code = 0; code < folded.size(); ++code)
            folded[code] = quickFold(code, yo);
    }
    ushort operator()(ushort code) const { return code < folded.size() ? folded[code] : 0; }
    std::array<ushort, 0x460> folded{};
};

// Both tables are built once, at the first call, and shared by all needles.
const FoldTable &foldTable(bool yo)
{
    static const FoldTable plain(false);
    static const FoldTable withYo(true);
    return yo ? withYo : plain;
}

} // namespace

FoldedNeedle::FoldedNeedle(const QString &text, bool yo)
    : needle(text)
    , foldYo(yo)
{
    // Counting starts at 1, which leaves 0 to default-constructed needles; the atomic keeps
    // numbers distinct across threads.
    static std::atomic<quint64> made{0};
    serialNumber = ++made;
    fold(needle, yo);
    const int length = needle.size();
    shifts.fill(qMax(length, 1));
    // The last character is left out, since its shift would be 0 and the search would stand still.
    // A later occurrence overwrites an earlier one: "abca" gives b 2 and c 1, while a keeps 3 from
    // its first place.
    for (int i = 0; i + 1 < length; ++i) {
        const ushort code = needle.at(i).unicode();
        if (code < shifts.size())
            shifts[code] = length - 1 - i;
    }
}

void FoldedNeedle::fold(QString &text, bool yo)
{
    QChar *c = text.data();
    const QChar *const end = c + text.size();
    for (; c != end; ++c) {
        const ushort folded = quickFold(c->unicode(), yo);
        // A NUL lands here too and merely takes the longer way.
        if (folded == 0) {
            // Folding twice changes nothing, so the letters done stay right.
            text = text.toCaseFolded();
            if (yo)
                text.replace(QChar(0x0451), QChar(0x0435));
            // The assignment above may have replaced the buffer `c` and `end` point into, so the
            // loop must not go on.
            return;
        }
        *c = QChar(folded);
    }
}

bool FoldedNeedle::isQuick(QStringView text)
{
    for (const QChar c : text) {
        // NUL is let through by name, because its folded form is the same 0 that marks a refusal.
        if (c.unicode() != 0 && quickFold(c.unicode(), false) == 0)
            return false;
    }
    return true;
}

bool FoldedNeedle::foundIn(QStringView text, bool quick) const
{
    if (needle.isEmpty())
        return true;
    if (quick)
        return searchQuick(text);
    QString folded = text.toString();
    fold(folded, foldYo);
    return folded.contains(needle);
}

// Horspool's search, comparing each character folded as it is read.
bool FoldedNeedle::searchQuick(QStringView text) const
{
    // Needs a needle of at least one character; foundIn() answers for the empty one before coming
    // here.
    const int length = needle.size();
    const int count = int(text.size());
    const ushort *const hay = reinterpret_cast<const ushort *>(text.data());
    const ushort *const wanted = reinterpret_cast<const ushort *>(needle.constData());
    const ushort last = wanted[length - 1];
    const FoldTable &folded = foldTable(foldYo);
    for (int at = 0; at + length <= count;) {
        const ushort code = folded(hay[at + length - 1]);
        if (code == last) {
            // A needle of one character starts at -1 and is found at once.
            int i = length - 2;
            while (i >= 0 && folded(hay[at + i]) == wanted[i])
                --i;
            if (i < 0)
                return true;
        }
        // The shift goes by the text's character under the needle's end: for "abca" over "xxab" it
        // is b, so the needle moves by 2 and its own b falls there.
        at += code < shifts.size() ? shifts[code] : length;
    }
    return false;
}
