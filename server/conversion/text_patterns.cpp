/*
 * Supplies the line-start tests; each pattern is compiled once, on first use, and the same object
 * is handed out by reference afterwards.
 */
#include "conversion/text_patterns.h"


namespace velmo::server::conversion {

// Capture 1 is the symbol and capture 2 the item's text. The space between them is required, so
// "-5" is no bullet.
const QRegularExpression &bulletPattern()
{
    // A bullet symbol, then the item's text.
    static const QRegularExpression re(QStringLiteral("^\\s*([\\x{2022}\\x{25CF}\\x{25E6}\\x{25AA}\\x{25A0}\\x{2023}"
                                                      "\\x{2043}\\x{00B7}\\x{2013}\\x{2014}*\\-])\\s+(\\S.*)$"));
    return re;
}

const QRegularExpression &numberedPattern()
{
    // Matches "12. x", "(a) x" and "iv) x", but not "2020. x" or "1.2 x".
    static const QRegularExpression re(QStringLiteral("^\\s*(\\(?(\\d{1,2}|[a-z]|[ivx]{1,4})[.)])\\s+\\S"));
    return re;
}

const QRegularExpression &captionPattern()
{
    static const QRegularExpression re(QStringLiteral("^\\s*(Figure|Fig\\.|Table|Tabela|Figura|Quadro|Gr\\x{00E1}fico|"
                                                      "Chart|Scheme|Esquema)\\s*\\d+"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool isTableCaption(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(Table|Tabela|Quadro)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
}

bool isProse(const Line &line)
{
    // A caption counts however short it is, such as "Table 2".
    return line.text.count(u' ') >= 5 || captionPattern().match(line.text).hasMatch();
}

} // namespace velmo::server::conversion
