#pragma once

// What must come back from translation exactly as written: addresses (URLs, DOIs, e-mail), numbers
// with units, citation markers ("[12]", "(Smith et al., 2020)", "Smith and Lee (2019)"), inline code
// and formulas ("plot(fit)", "fit$coef", "p < 0.05"), and names (the record's authors, publisher and
// journal; names of several capitalised words that recur in the article). Such spans are replaced by
// placeholders the engines pass through, and put back afterwards; a translation that lost, doubled
// or altered a placeholder is not used.

#include "data/json.h"
#include "translation/translation_text.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo::server {

class SpanProtector
{
public:
    // `names`: words and phrases of the article that are names (kept whole, matched case-sensitively
    // as whole words).
    explicit SpanProtector(QStringList names = {});

    // Names of two to four capitalised words that stand inside a sentence (not at its start) at
    // least twice across `texts`: method, data set and place names that are not to be translated.
    [[nodiscard]] static QStringList recurringNames(const QStringList &texts);

    // The spans of `text` to keep, in order, not overlapping.
    [[nodiscard]] QList<TextRange> spansOf(const QString &text) const;

private:
    QStringList m_names; // longest first
};

// The names a CSL record holds: its authors' and editors' family names, its publisher and journal.
[[nodiscard]] QStringList namesOfRecord(const Json &csl);

[[nodiscard]] MaskedPiece maskSpans(const QString &piece, const QList<TextRange> &spans);

// The translation with each placeholder replaced by what it stood for; none when a placeholder is
// missing, repeated or unknown (the sentence is then kept untranslated rather than garbled).
[[nodiscard]] std::optional<QString> unmaskSpans(const QString &translated, const MaskedPiece &masked);

} // namespace velmo::server
