#include "bar/Find.h"

#include <QString>

#include <algorithm>

namespace {

// The text in its composed form, its letters folded. Case folding alone
// maps one character to one, so the full upper case comes first: it turns
// "ß" into "SS" and a ligature into its letters.
QString folded(const std::string& Text)
{
    return QString::fromStdString(Text).normalized(QString::NormalizationForm_C).toUpper().toCaseFolded();
}

// A letter or digit of a word; a surrogate pair counts by the character it
// forms, and a combining mark belongs to the letter before it.
bool inWord(const QString& S, qsizetype At)
{
    const QChar c = S[At];
    if (c.isLowSurrogate() && At > 0 && S[At - 1].isHighSurrogate())
        return true;
    if (c.isHighSurrogate() && At + 1 < S.size() && S[At + 1].isLowSurrogate())
        return QChar::isLetterOrNumber(QChar::surrogateToUcs4(c, S[At + 1]));
    return c.isLetterOrNumber() || c.isMark();
}

// Whether the folded typed text begins a word of the caption.
bool foldedFinds(const std::string& Caption, const QString& Typed)
{
    if (Typed.isEmpty())
        return false;
    const QString caption = folded(Caption);
    for (qsizetype at = 0; at + Typed.size() <= caption.size(); ++at) {
        const bool wordStart = at == 0 || (inWord(caption, at) && !inWord(caption, at - 1));
        if (wordStart && QStringView(caption).sliced(at).startsWith(Typed))
            return true;
    }
    return false;
}

} // namespace

bool CaptionFinds(const std::string& Caption, const std::string& Typed) { return foldedFinds(Caption, folded(Typed)); }

std::vector<int> FindSlots(const std::array<std::string, 101>& Captions, const std::array<std::string, 101>& Programs,
                           const std::string& Typed, int Last)
{
    // The typed text is folded once for all the slots.
    const QString typed = folded(Typed);
    std::vector<int> found;
    for (int slot = 1; slot <= std::min(Last, 100); ++slot)
        if (!Programs[static_cast<size_t>(slot)].empty() && foldedFinds(Captions[static_cast<size_t>(slot)], typed))
            found.push_back(slot);
    return found;
}
