/*
 * Scores machine translations against reference translations and counts words left in the wrong
 * language. Both scores add up n-gram counts over the whole corpus before dividing, so a long
 * sentence weighs more than a short one and the result is not a mean of sentence scores.
 * Hypotheses and references are paired by index, and entries past the end of the shorter list are
 * ignored. BLEU counts sequences of tokens and chrF sequences of characters, but both match them
 * through the same clipped count. The leftover count instead looks up lower-case words in
 * dictionaries that are loaded once per process.
 */
#include "translation_quality.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace velmo::bench {

namespace {

// mteval-v13a's tokenisation, as sacreBLEU's "13a".
QStringList tokens13a(QString text)
{
    text.replace(QStringLiteral("<skipped>"), QString());
    // Must run before line breaks become spaces: "trans-", line break, "lation" is joined to
    // "translation" here.
    text.replace(QStringLiteral("-\n"), QString());
    text.replace(u'\n', u' ');
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    // The order shows on double escapes: "&amp;lt;" becomes "&lt;" here and "<" in the next step,
    // while "&amp;quot;" ends as "&quot;".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // Comma, period, hyphen and apostrophe lie outside these ranges; all but the apostrophe have
    // patterns of their own that look at the neighbouring character.
    static const QRegularExpression punctuation(QStringLiteral("([\\{-\\~\\[-\\` -\\&\\(-\\+\\:-\\@\\/])"));
    static const QRegularExpression periodCommaBefore(QStringLiteral("([^0-9])([\\.,])"));
    static const QRegularExpression periodCommaAfter(QStringLiteral("([\\.,])([^0-9])"));
    static const QRegularExpression dash(QStringLiteral("([0-9])(-)"));
    // The patterns below need a character on each side. In "in 2020." the last period follows a
    // digit, so it is split off only because a space now comes after it; "3.5" stays whole.
    text = u' ' + text + u' ';
    text.replace(punctuation, QStringLiteral(" \\1 "));
    text.replace(periodCommaBefore, QStringLiteral("\\1 \\2 "));
    text.replace(periodCommaAfter, QStringLiteral(" \\1 \\2"));
    text.replace(dash, QStringLiteral("\\1 \\2 "));
    return text.simplified().split(u' ', Qt::SkipEmptyParts);
}

// Counts each run of n words; a list shorter than n gives an empty map. The separator keeps word
// borders in the key.
QHash<QString, int> ngrams(const QStringList &words, int n)
{
    QHash<QString, int> out;
    for (qsizetype i = 0; i + n <= words.size(); ++i)
        ++out[words.mid(i, n).join(QChar(0x1F))];
    return out;
}

// White space goes first, so n-grams cross word borders: "a bc" gives "ab" and "bc" for n = 2.
// Lengths are in UTF-16 units.
QHash<QString, int> charNgrams(const QString &text, int n)
{
    QString s = text;
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    QHash<QString, int> out;
    for (qsizetype i = 0; i + n <= s.size(); ++i)
        ++out[s.mid(i, n)];
    return out;
}

// A gram counts at most as often as the reference has it: "the" three times against once gives 1,
// and a gram the reference lacks gives 0.
int clippedMatches(const QHash<QString, int> &hyp, const QHash<QString, int> &ref)
{
    int matches = 0;
    for (auto it = hyp.cbegin(); it != hyp.cend(); ++it)
        matches += std::min(it.value(), ref.value(it.key()));
    return matches;
}

int total(const QHash<QString, int> &grams)
{
    int n = 0;
    for (const int c : grams)
        n += c;
    return n;
}

} // namespace

double corpusBleu(const QStringList &hypotheses, const QStringList &references)
{
    double matches[4] = {}, totals[4] = {};
    double hypLength = 0, refLength = 0;
    for (qsizetype i = 0; i < hypotheses.size() && i < references.size(); ++i) {
        const QStringList h = tokens13a(hypotheses[i]);
        const QStringList r = tokens13a(references[i]);
        hypLength += double(h.size());
        refLength += double(r.size());
        for (int n = 1; n <= 4; ++n) {
            const QHash<QString, int> hg = ngrams(h, n);
            matches[n - 1] += clippedMatches(hg, ngrams(r, n));
            // Two words hold no 4-gram: 2 - 4 + 1 is -1, which is raised to 0.
            totals[n - 1] += std::max<qsizetype>(0, h.size() - n + 1);
        }
    }
    if (hypLength == 0)
        return 0;
    double logSum = 0;
    double smooth = 1;
    for (int n = 0; n < 4; ++n) {
        double precision = 0;
        if (totals[n] == 0)
            return 0;
        // Each order without a match halves the credit: with 10 n-grams the first such order gets
        // 1 / (2 * 10) = 0.05, a second one 1 / (4 * 10). This also keeps log() away from 0.
        if (matches[n] == 0) {
            smooth *= 2;
            precision = 1.0 / (smooth * totals[n]);
        } else {
            precision = matches[n] / totals[n];
        }
        logSum += std::log(precision);
    }
    // Only short output is punished: 8 tokens against 10 give exp(1 - 1.25), about 0.78.
    const double brevity = hypLength < refLength ? std::exp(1 - refLength / hypLength) : 1.0;
    return 100.0 * brevity * std::exp(logSum / 4);
}

double corpusChrF(const QStringList &hypotheses, const QStringList &references)
{
    constexpr int order = 6;
    constexpr double beta = 2;
    double matches[order] = {}, hypTotals[order] = {}, refTotals[order] = {};
    for (qsizetype i = 0; i < hypotheses.size() && i < references.size(); ++i) {
        for (int n = 1; n <= order; ++n) {
            const QHash<QString, int> h = charNgrams(hypotheses[i], n);
            const QHash<QString, int> r = charNgrams(references[i], n);
            matches[n - 1] += clippedMatches(h, r);
            hypTotals[n - 1] += total(h);
            refTotals[n - 1] += total(r);
        }
    }
    // sacreBLEU 2's default (no epsilon smoothing): precision and recall averaged over the orders
    // both sides have, then their F-score.
    double precision = 0, recall = 0;
    int effective = 0;
    for (int n = 0; n < order; ++n) {
        // Skipped orders do not lower the averages, which divide by the number of orders kept.
        if (hypTotals[n] == 0 || refTotals[n] == 0)
            continue;
        ++effective;
        precision += matches[n] / hypTotals[n];
        recall += matches[n] / refTotals[n];
    }
    if (effective == 0)
        return 0;
    precision /= effective;
    recall /= effective;
    // Recall weighs more: precision 0.5 with recall 0.25 scores about 27.8, the reverse about
    // 41.7.
    const double denominator = beta * beta * precision + recall;
    return denominator > 0 ? 100.0 * (1 + beta * beta) * precision * recall / denominator : 0;
}

QStringList wordsOf(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("\\p{L}+"));
    QStringList out;
    for (auto it = word.globalMatch(text.toLower()); it.hasNext();)
        out.append(it.next().captured());
    return out;
}

QSet<QString> wordList(const QString &name)
{
    QSet<QString> out;
    QFile file(QStringLiteral("/usr/share/dict/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            out.insert(QString::fromUtf8(line).toLower());
    return out;
}

LeftoverWords leftoverWords(const QString &source, const QString &output, const QString &reference)
{
    // The Brazilian list lacks common forms ("moderno", "apoia") that the European one has.
    static const QSet<QString> portuguese = wordList(QStringLiteral("brazilian")).unite(wordList(QStringLiteral("portuguese")));
    static const QSet<QString> english = wordList(QStringLiteral("american-english"));
    static const QSet<QString> neighbours = [] {
        QSet<QString> all = wordList(QStringLiteral("spanish"));
        all.unite(wordList(QStringLiteral("catalan")));
        all.unite(wordList(QStringLiteral("galician")));
        return all;
    }();
    const QStringList sourceWords = wordsOf(source);
    const QSet<QString> inSource(sourceWords.cbegin(), sourceWords.cend());
    const QStringList referenceWords = wordsOf(reference);
    const QSet<QString> inReference(referenceWords.cbegin(), referenceWords.cend());
    LeftoverWords out;
    // Repeated words count each time. Words of one or two letters are passed over, and a word can
    // raise only one of the two counts.
    for (const QString &w : wordsOf(output)) {
        if (inReference.contains(w) || portuguese.contains(w) || w.size() < 3)
            continue;
        if (inSource.contains(w) && english.contains(w))
            ++out.english;
        else if (!inSource.contains(w) && neighbours.contains(w))
            ++out.foreign;
    }
    return out;
}

} // namespace velmo::bench
