#pragma once

#include <QString>
#include <QStringView>

#include <array>

// A plain search text, folded as the searches fold it (case, and ё as е when
// asked), and looked for in texts without making folded copies of them: the
// audit journal searches hundreds of thousands of rows at each key.
class FoldedNeedle
{
public:
    FoldedNeedle() = default;
    // The text is folded here.
    FoldedNeedle(const QString &text, bool yo);

    // Folds the text as QString::toCaseFolded does, and ё to е when asked.
    static void fold(QString &text, bool yo);
    // Whether every character of the text takes the short way of folding
    // (Latin and Russian letters, digits, signs), which foundIn can fold by itself.
    static bool isQuick(QStringView text);

    const QString &text() const { return needle; }
    bool isEmpty() const { return needle.isEmpty(); }
    bool yo() const { return foldYo; }
    // Tells needles apart, copies of one needle alike: a search can keep what it
    // found for one needle while that needle is asked again.
    quint64 serial() const { return serialNumber; }
    // Whether the text, folded, holds the needle. A text that isQuick() denies is
    // folded whole first; `quick` passes what isQuick() said of it.
    bool foundIn(QStringView text, bool quick) const;

private:
    bool searchQuick(QStringView text) const;

    QString needle;
    bool foldYo = false;
    quint64 serialNumber = 0;
    // Horspool's shifts, by folded character; the quick characters are all below 0x460.
    std::array<int, 0x460> shifts{};
};
