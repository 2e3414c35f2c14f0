#include "conversion/furniture.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace velmo::server::conversion {

namespace {

QString normalisedRepeat(const QString &text)
{
    QString s = text.toLower();
    s.remove(QRegularExpression(QStringLiteral("\\d+")));
    return s.simplified();
}

} // namespace

bool isPageNumber(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(page\\s+|p\\x{00E1}gina\\s+|p\\.\\s*)?\\d{1,4}(\\s*(/|of|de)\\s*\\d{1,4})?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(text.trimmed()).hasMatch();
}

void removePageFurniture(QList<QList<Line>> &pages)
{
    const qsizetype pageCount = pages.size();
    QHash<QString, int> repeats;
    for (const QList<Line> &lines : std::as_const(pages)) {
        QSet<QString> seen;
        for (qsizetype i : {qsizetype(0), lines.size() - 1})
            if (i >= 0 && i < lines.size())
                seen.insert(normalisedRepeat(lines[i].text));
        for (const QString &s : seen)
            ++repeats[s];
    }
    for (QList<Line> &lines : pages) {
        for (qsizetype i : {lines.size() - 1, qsizetype(0)}) {
            if (i < 0 || i >= lines.size())
                continue;
            const QString key = normalisedRepeat(lines[i].text);
            const bool repeated = pageCount >= 3 && repeats.value(key) >= std::max(qsizetype(3), pageCount / 2) && !key.isEmpty();
            if (isPageNumber(lines[i].text) || repeated)
                lines.removeAt(i);
        }
    }
}

} // namespace velmo::server::conversion
