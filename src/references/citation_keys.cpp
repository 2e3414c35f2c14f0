/*
 * Builds citation keys from bibliographic records in two stages. Each record first gets a base key
 * made of author, year and title word, with the author and title folded to lower-case ASCII;
 * records whose base keys coincide then get letters after the year. The second stage needs all the
 * records at once, because whether a key carries a letter depends on how many others share its
 * base. The library-wide function only gathers the records and maps the resulting keys back to
 * article ids.
 */
#include "references/citation_keys.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace velmo {

namespace {

// A missing key and a value of another JSON type both come back as an empty string, so callers
// test for emptiness alone.
QString stringOf(const Json &csl, const char *key)
{
    const auto it = csl.find(key);
    return it != csl.end() && it->is_string() ? json::toQString(it->get<std::string>()) : QString();
}

// Tries the date fields in the order listed and moves on when one yields no year. Date parts such
// as [[2019, 5, 1]] give 2019, a string part is cut to its first four characters, and a literal
// such as "Spring 2019" gives its first free-standing four-digit number.
QString yearOf(const Json &csl)
{
    for (const char *key : {"issued", "published-print", "published-online", "created"}) {
        const auto it = csl.find(key);
        if (it == csl.end() || !it->is_object())
            continue;
        const auto parts = it->find("date-parts");
        if (parts != it->end() && parts->is_array() && !parts->empty() && (*parts)[0].is_array()
            && !(*parts)[0].empty()) {
            const Json &year = (*parts)[0][0];
            if (year.is_number_integer())
                return QString::number(year.get<qint64>());
            if (year.is_string())
                return json::toQString(year.get<std::string>()).left(4);
        }
        const auto literal = it->find("literal");
        if (literal != it->end() && literal->is_string()) {
            static const QRegularExpression fourDigits(QStringLiteral("\\b(\\d{4})\\b"));
            const auto m = fourDigits.match(json::toQString(literal->get<std::string>()));
            if (m.hasMatch())
                return m.captured(1);
        }
    }
    return {};
}

// Looks only at the first person of a role: editors count when the author list is missing, empty
// or gives no name. A family name is kept whole, while a literal name is cut at its first space.
QString firstAuthorFamily(const Json &csl)
{
    for (const char *role : {"author", "editor"}) {
        const auto people = csl.find(role);
        if (people == csl.end() || !people->is_array() || people->empty() || !(*people)[0].is_object())
            continue;
        const Json &first = (*people)[0];
        for (const char *part : {"family", "literal"}) {
            const auto it = first.find(part);
            if (it != first.end() && it->is_string()) {
                QString name = json::toQString(it->get<std::string>());
                if (QLatin1String(part) == QLatin1String("literal")) // "World Health Organization" -> "World"
                    name = name.section(u' ', 0, 0);
                return name;
            }
        }
    }
    return {};
}

QString firstSignificantWord(const QString &title)
{
    static const QSet<QString> stopWords{u"a"_qs, u"an"_qs, u"the"_qs, u"on"_qs, u"of"_qs, u"in"_qs, u"for"_qs,
        u"and"_qs, u"to"_qs, u"with"_qs, u"from"_qs, u"by"_qs, u"at"_qs, u"is"_qs, u"are"_qs, u"as"_qs,
        u"towards"_qs, u"toward"_qs, u"o"_qs, u"os"_qs, u"as"_qs, u"um"_qs, u"uma"_qs, u"de"_qs, u"do"_qs,
        u"da"_qs, u"dos"_qs, u"das"_qs, u"em"_qs, u"no"_qs, u"na"_qs, u"el"_qs, u"la"_qs, u"los"_qs,
        u"las"_qs, u"le"_qs, u"les"_qs, u"der"_qs, u"die"_qs, u"das"_qs, u"ein"_qs, u"eine"_qs};
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+"));
    // Stop words are compared in lower case but before folding, so accented words are not mistaken
    // for them. "The Zoo Package" gives "zoo". A word without any foldable character, such as one
    // in Cyrillic, gives an empty part.
    for (auto it = word.globalMatch(title); it.hasNext();) {
        const QString w = it.next().captured();
        if (!stopWords.contains(w.toLower()))
            return asciiFold(w).toLower();
    }
    return {};
}

// "a".."z", then "aa", "ab", ...
QString suffix(int n)
{
    QString out;
    do {
        out.prepend(QChar(u'a' + n % 26));
        // Taking one off makes the next digit start at "a" again: 25 ends the loop with "z", while
        // 26 leaves 0 and gives "aa".
        n = n / 26 - 1;
    } while (n >= 0);
    return out;
}

} // namespace

QString asciiFold(const QString &text)
{
    static const QHash<char16_t, QString> special{{u'ß', u"ss"_qs}, {u'Ł', u"L"_qs}, {u'ł', u"l"_qs},
        {u'Ø', u"O"_qs}, {u'ø', u"o"_qs}, {u'Æ', u"AE"_qs}, {u'æ', u"ae"_qs}, {u'Œ', u"OE"_qs}, {u'œ', u"oe"_qs},
        {u'Đ', u"D"_qs}, {u'đ', u"d"_qs}, {u'Þ', u"Th"_qs}, {u'þ', u"th"_qs}, {u'ı', u"i"_qs}};
    QString out;
    // Decomposition splits "é" into "e" and a combining accent, which is outside ASCII and not in
    // the table, so it is dropped. The table holds letters that have no such decomposition.
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.unicode() < 128) {
            if (c.isLetterOrNumber())
                out += c;
        } else if (const auto it = special.constFind(c.unicode()); it != special.cend()) {
            out += *it;
        }
    }
    return out;
}

QString baseCitationKey(const Json &csl)
{
    QString author = asciiFold(firstAuthorFamily(csl)).toLower();
    if (author.isEmpty())
        author = QStringLiteral("anon");
    // Folding also strips signs and punctuation from the year, so -500 becomes "500".
    QString year = asciiFold(yearOf(csl));
    if (year.isEmpty())
        year = QStringLiteral("nd");
    return author + year + firstSignificantWord(stringOf(csl, "title"));
}

QHash<QString, QString> citationKeysOf(const LocalLibrary &library)
{
    QList<KeyedRecord> records;
    for (const auto &[id, entry] : library.articles)
        records.append(KeyedRecord{id, entry->meta.createdAt, entry->meta.csl.get()});
    // Keys come back in the order of the records, so the same index pairs an id with its key.
    const QStringList keys = citationKeys(records);
    QHash<QString, QString> out;
    for (qsizetype i = 0; i < records.size(); ++i)
        out.insert(records[i].id, keys[i]);
    return out;
}

QStringList citationKeys(const QList<KeyedRecord> &library)
{
    // Bases, keys and the library share one index. The age order only decides who is served first,
    // so the result keeps the caller's order.
    QStringList bases;
    bases.reserve(library.size());
    for (const KeyedRecord &r : library)
        bases.append(baseCitationKey(r.csl));
    // Records sharing a key are told apart in the order they entered the library (then by id).
    QList<qsizetype> byAge(library.size());
    std::iota(byAge.begin(), byAge.end(), 0);
    std::stable_sort(byAge.begin(), byAge.end(), [&](qsizetype a, qsizetype b) {
        return library[a].order != library[b].order ? library[a].order < library[b].order
                                                    : library[a].id < library[b].id;
    });
    QHash<QString, int> count;
    for (const QString &b : std::as_const(bases))
        ++count[b];
    QHash<QString, int> given;
    QStringList keys(library.size());
    QSet<QString> taken;
    // Bases that occur once are reserved before any letter is given out, so that a lettered key
    // can never take one of them.
    for (const qsizetype i : std::as_const(byAge)) {
        const QString &base = bases[i];
        if (count.value(base) == 1) {
            keys[i] = base;
            taken.insert(base);
        }
    }
    // Every record of a shared base gets a letter, the oldest included.
    for (const qsizetype i : std::as_const(byAge)) {
        const QString &base = bases[i];
        if (count.value(base) == 1)
            continue;
        // The year is followed by the letter, as authors cite "2020a" and "2020b".
        const QString year = asciiFold(yearOf(library[i].csl)).isEmpty() ? QStringLiteral("nd")
                                                                           : asciiFold(yearOf(library[i].csl));
        const qsizetype at = base.indexOf(year, 0) + year.size();
        QString key;
        // The counter advances on each try, so a taken key just moves on to the next letter. If
        // two records share "doe2020i" and a third owns "doe2020ai", the two become "doe2020bi"
        // and "doe2020ci".
        do {
            key = base.left(at) + suffix(given[base]++) + base.mid(at);
        } while (taken.contains(key));
        taken.insert(key);
        keys[i] = key;
    }
    return keys;
}

} // namespace velmo
