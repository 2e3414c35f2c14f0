/*
 * Keeps parts of a text out of translation and restores them afterwards. SpanProtector::spansOf()
 * collects what the patterns and the given names match and merges it into ordered, separate
 * ranges. maskSpans() swaps each range for a numbered placeholder and stores the original under
 * that number; after translation unmaskSpans() looks the originals up again, or gives nothing if
 * the placeholders do not add up. namesOfRecord() and recurringNames() produce lists of names that
 * suit SpanProtector's constructor.
 */
#include "translation/protected_spans.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace velmo::server {

namespace {

// Placeholders are numbers in white square brackets: engines leave them alone as they do unknown
// symbols, and they never occur in running text.
constexpr char16_t open = u'\u27E6';
constexpr char16_t close = u'\u27E7';

// `n` is the index of the hidden text in MaskedPiece::originals, so the first placeholder of a
// piece is "⟦0⟧".
QString placeholder(qsizetype n)
{
    return QChar(open) + QString::number(n) + QChar(close);
}

// Compiled once, on first use. The patterns may overlap and their order does not affect the
// result, because spansOf() runs each over the whole text and merges the matches.
const QList<QRegularExpression> &patterns()
{
    static const QList<QRegularExpression> all = [] {
        // Years from 1500 to 2099 with an optional letter: "2019a" matches, "1499" does not.
        const QString year = QStringLiteral("(?:1[5-9]|20)\\d{2}[a-z]?");
        // A capital and at least one more character, so "Smith" and "O'Neil" match but a lone
        // initial does not.
        const QString name = QStringLiteral("\\p{Lu}[\\p{L}'\\x{2019}\\-]+");
        // "Smith", "Smith and Lee", "Smith & Lee", "Smith et al.", "van der Berg"
        const QString names = QStringLiteral("(?:(?:van|von|de|der|den|da|do|dos|la|le|di)\\s+)*") + name
            + QStringLiteral("(?:\\s+et\\s+al\\.?|,?\\s+(?:(?:and|&)\\s+(?:(?:van|von|de|der|da|la|di)\\s+)*") + name
            + QStringLiteral(")|,\\s+") + name + QStringLiteral(")*");
        // The address patterns end in a class without closing punctuation, which leaves the full
        // stop or bracket after an address outside the span. The call pattern allows one nested
        // pair of brackets: "f(g(x))" is matched whole, while "f(g(h(x)))" is matched from "g" on.
        const QStringList sources{
            // addresses
            QStringLiteral("\\b(?:https?|ftp)://[^\\s<>\"]*[^\\s<>\".,;:!?)\\]']"),
            QStringLiteral("\\bwww\\.[^\\s<>\"]*[^\\s<>\".,;:!?)\\]']"),
            QStringLiteral("\\b(?:doi:\\s?)?10\\.\\d{4,9}/[^\\s<>\"]*[^\\s<>\".,;:!?)\\]']"),
            QStringLiteral("[\\w.+\\-]+@[\\w\\-]+(?:\\.[\\w\\-]+)+"),
            // numeric citations: [12], [3, 5-7], [12; 14]
            QStringLiteral("\\[\\d{1,4}(?:\\s*[,;\\-\\x{2013}]\\s*\\d{1,4})*\\]"),
            // parenthetical author-year citations: (Smith et al., 2020; Lee 2019a, p. 4)
            QStringLiteral("\\((?:(?:see|e\\.g\\.|cf\\.|i\\.e\\.),?\\s+)?") + names + QStringLiteral(",?\\s+") + year
                + QStringLiteral("(?:,\\s*(?:p|pp)\\.\\s*[\\d\\-\\x{2013}]+)?(?:\\s*[;,]\\s*(?:") + names
                + QStringLiteral(",?\\s+)?") + year + QStringLiteral(")*\\)"),
            // textual citations: Smith et al. (2020), Smith and Lee (2019, 2021)
            names + QStringLiteral("\\s+\\(") + year + QStringLiteral("(?:\\s*[,;]\\s*") + year
                + QStringLiteral(")*\\)"),
            // code: calls, members, namespaces, snake_case, camelCase
            QStringLiteral("(?<![\\w.])[A-Za-z_.][\\w.]*\\((?:[^()\\n]|\\([^()\\n]*\\)){0,80}\\)"),
            QStringLiteral("\\b[A-Za-z_][\\w.]*(?:\\$|::|@)[A-Za-z_][\\w.$@:]*"),
            QStringLiteral("\\b[A-Za-z_]\\w*\\[[^\\]\\s]{1,20}\\]"), // x[i], m[1:3]
            QStringLiteral("\\b[A-Za-z][A-Za-z0-9]*_[A-Za-z0-9_]+\\b"),
            QStringLiteral("\\b[a-z]+[A-Z][A-Za-z0-9]*\\b"),
            QStringLiteral("\\b[a-z][a-z0-9]+(?:\\.[a-z][a-z0-9]+)+\\b"),
            // formulas: p < 0.05, n = 120, y ~ x + z, alpha = 0.05
            QStringLiteral("(?<![\\w.])(?:\\p{Greek}|[A-Za-z]{1,2}|\\d[\\d.,]*)(?:\\s*[=<>\\x{2264}\\x{2265}\\x{2260}~^*/+]"
                           "\\s*(?:\\p{Greek}|[A-Za-z]{1,2}\\b|\\d[\\d.,]*))+"),
            // numbers with units: 5 mg, 10.5 km/h, 37 °C, 95%
            QStringLiteral("(?<![\\w.])\\d+(?:[.,]\\d+)*\\s?(?:%|\\x{2030}|\\x{00B0}C|\\x{00B0}|"
                           "(?:[kMGTmunµ\\x{03BC}cd]?(?:g|m|s|l|L|Hz|J|W|V|A|K|mol|Pa|N|B|b|bp))|min|kDa|Da|px|pt|dB)"
                           "(?:/[A-Za-z]{1,4}\\d?)?(?![\\w])"),
        };
        // The Unicode option makes \w and \b treat accented letters as letters, so a match cannot
        // begin in the middle of a word just after one.
        QList<QRegularExpression> out;
        for (const QString &s : sources)
            out.append(QRegularExpression(s, QRegularExpression::UseUnicodePropertiesOption));
        return out;
    }();
    return all;
}

// Whether `at` starts a sentence: only white space, quotes or brackets before it since the text's
// start or a full stop.
bool startsSentence(const QString &text, qsizetype at)
{
    // Walks back to the nearest character that is not skipped, which decides. A colon counts as a
    // sentence end too: a name after `: "` is at a start, one after "the " is not.
    for (qsizetype i = at - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c.isSpace() || QStringLiteral("\"'([\u201C\u2018").contains(c))
            continue;
        return QStringLiteral(".!?:").contains(c);
    }
    return true;
}

// Turns spans in any order into sorted ones that do not overlap, as maskSpans() needs. [4,9),
// [2,6) and [9,12) become [2,9) and [9,12): ranges that merely touch stay apart and get a
// placeholder each.
QList<TextRange> merged(QList<TextRange> spans)
{
    std::sort(spans.begin(), spans.end(), [](const TextRange &a, const TextRange &b) {
        return a.start < b.start || (a.start == b.start && a.end > b.end);
    });
    QList<TextRange> out;
    for (const TextRange &s : std::as_const(spans)) {
        // An empty span would put a placeholder where there is nothing to hide.
        if (s.end <= s.start)
            continue;
        if (!out.isEmpty() && s.start < out.last().end)
            out.last().end = std::max(out.last().end, s.end);
        else
            out.append(s);
    }
    return out;
}

} // namespace

SpanProtector::SpanProtector(QStringList names)
{
    // White space is normalised first, so that padding neither counts towards the length nor hides
    // a duplicate. Names under three characters, such as "Li", are dropped, and so are empty ones.
    for (QString &n : names)
        n = n.simplified();
    names.removeIf([](const QString &n) { return n.size() < 3; });
    names.removeDuplicates();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    m_names = std::move(names);
}

QStringList SpanProtector::recurringNames(const QStringList &texts)
{
    static const QRegularExpression run(QStringLiteral(
        "\\b\\p{Lu}[\\p{Ll}'\\-]+(?:\\s+(?:of|de|von|van|der)?\\s*\\p{Lu}[\\p{Ll}'\\-]+){1,3}\\b"),
        QRegularExpression::UseUnicodePropertiesOption);
    QHash<QString, int> seen;
    for (const QString &text : texts) {
        for (auto it = run.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QStringList words = m.captured().simplified().split(u' ');
            // A sentence's first word is capitalised anyway: the name is what follows it.
            if (startsSentence(text, m.capturedStart()))
                words.removeFirst();
            // At a sentence's start "The Monte Carlo" leaves "Monte Carlo", which counts. "Bank of
            // England" leaves "of England", which fails the capital test, and "Monte Carlo" leaves
            // one word, which is too short.
            if (words.size() >= 2 && words.first().front().isUpper())
                ++seen[words.join(u' ')];
        }
    }
    QStringList out;
    // Two uses are enough, whether in one text or in two.
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() >= 2)
            out.append(it.key());
    // A QHash has no fixed order; sorting gives the same list for the same texts.
    std::sort(out.begin(), out.end());
    return out;
}

QList<TextRange> SpanProtector::spansOf(const QString &text) const
{
    QList<TextRange> spans;
    for (const QRegularExpression &re : patterns())
        for (auto it = re.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            spans.append({m.capturedStart(), m.capturedEnd()});
        }
    for (const QString &name : m_names) {
        for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, at + 1)) {
            const qsizetype end = at + name.size();
            // The characters on both sides must not be letters or digits: "Ann" is found in
            // "Ann's" but not in "Annual".
            const bool wordStart = at == 0 || !text.at(at - 1).isLetterOrNumber();
            const bool wordEnd = end == text.size() || !text.at(end).isLetterOrNumber();
            if (wordStart && wordEnd)
                spans.append({at, end});
        }
    }
    return merged(std::move(spans));
}

// Tolerates incomplete records: a missing field or one of another type is skipped, and a value
// that is no object gives an empty list. Short names and duplicates are left in, as
// SpanProtector's constructor removes them.
QStringList namesOfRecord(const Json &csl)
{
    QStringList out;
    if (!csl.is_object())
        return out;
    // Given names are not collected, so of "John Smith" only "Smith" is returned.
    for (const char *role : {"author", "editor"}) {
        const auto people = csl.find(role);
        if (people == csl.end() || !people->is_array())
            continue;
        for (const Json &person : *people)
            if (person.is_object())
                for (const char *part : {"family", "literal"})
                    if (const auto it = person.find(part); it != person.end() && it->is_string())
                        out.append(json::toQString(it->get<std::string>()));
    }
    for (const char *field : {"publisher", "container-title"})
        if (const auto it = csl.find(field); it != csl.end() && it->is_string())
            out.append(json::toQString(it->get<std::string>()));
    return out;
}

// `spans` must be sorted, free of overlaps and counted from the start of `piece`, because the text
// between them is copied in a single pass. "Set p < 0.05 here" with the span [4,12) becomes "Set
// ⟦0⟧ here", with "p < 0.05" as original 0.
MaskedPiece maskSpans(const QString &piece, const QList<TextRange> &spans)
{
    MaskedPiece out;
    qsizetype at = 0;
    for (const TextRange &s : spans) {
        out.text += piece.mid(at, s.start - at);
        // The number is taken before the original is appended, which makes it the index the
        // original is about to get.
        out.text += placeholder(out.originals.size());
        out.originals.append(piece.mid(s.start, s.end - s.start));
        at = s.end;
    }
    out.text += piece.mid(at);
    return out;
}

// Placeholders may come back in another order, since each is resolved by its number.
std::optional<QString> unmaskSpans(const QString &translated, const MaskedPiece &masked)
{
    // Nothing was masked, so any placeholder bracket in the translation was added on the way and
    // the result is refused.
    if (masked.originals.isEmpty())
        return translated.contains(QChar(open)) || translated.contains(QChar(close)) ? std::nullopt
                                                                                     : std::optional(translated);
    // Engines may set spaces inside the brackets.
    static const QRegularExpression any(QStringLiteral("\\x{27E6}\\s*(\\d+)\\s*\\x{27E7}"));
    QString out;
    QSet<qsizetype> used;
    qsizetype at = 0;
    for (auto it = any.globalMatch(translated); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        bool ok = false;
        const qsizetype n = m.captured(1).toLongLong(&ok);
        // `ok` is false when the digits overflow the integer. The range check must come before
        // originals.at(n), and a repeated number would insert the same text twice.
        if (!ok || n < 0 || n >= masked.originals.size() || used.contains(n))
            return std::nullopt;
        used.insert(n);
        const QString between = translated.mid(at, m.capturedStart() - at);
        // A bracket outside a well-formed placeholder means that one was damaged, for instance by
        // losing its number.
        if (between.contains(QChar(open)) || between.contains(QChar(close)))
            return std::nullopt;
        out += between;
        out += masked.originals.at(n);
        at = m.capturedEnd();
    }
    const QString rest = translated.mid(at);
    // The accepted numbers are distinct and in range, so equal counts prove that no placeholder is
    // missing.
    if (used.size() != masked.originals.size() || rest.contains(QChar(open)) || rest.contains(QChar(close)))
        return std::nullopt;
    return out + rest;
}

} // namespace velmo::server
