/*
 * Turns CSL-JSON items into RIS text and RIS text back into CSL-JSON items. Writing goes field by
 * field through one helper that builds a tagged line, and a field that comes out empty leaves no
 * line. Reading splits the text into lines, gathers tag and value pairs in one buffer from TY to
 * ER, and converts the buffer when the record closes, into either an item or a numbered error.
 * Both directions share one type table, inverted for reading. Calls don't depend on each other:
 * what outlives them is constant tables and compiled patterns.
 */
#include "references/ris.h"

#include <QHash>
#include <QRegularExpression>

namespace velmo {

namespace {

// The RIS codes must stay distinct, because cslTypeOfRis inverts this table: with two CSL types on
// one code, the type read back would depend on the hash's iteration order.
const QHash<QString, QString> &risTypeOfCsl()
{
    static const QHash<QString, QString> map{{u"article-journal"_qs, u"JOUR"_qs}, {u"article-magazine"_qs, u"MGZN"_qs},
        {u"article-newspaper"_qs, u"NEWS"_qs}, {u"book"_qs, u"BOOK"_qs}, {u"chapter"_qs, u"CHAP"_qs},
        {u"paper-conference"_qs, u"CPAPER"_qs}, {u"thesis"_qs, u"THES"_qs}, {u"report"_qs, u"RPRT"_qs},
        {u"webpage"_qs, u"ELEC"_qs}, {u"manuscript"_qs, u"UNPB"_qs}, {u"dataset"_qs, u"DATA"_qs},
        {u"software"_qs, u"COMP"_qs}, {u"patent"_qs, u"PAT"_qs}, {u"article"_qs, u"GEN"_qs}};
    return map;
}

// Expects an upper-case code, as the lookup is exact. Besides the inverted table it accepts codes
// that risRecord does not write, such as "JFULL" for a journal article; an unknown or empty code
// falls back to "article".
QString cslTypeOfRis(const QString &ty)
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> out;
        for (auto it = risTypeOfCsl().cbegin(); it != risTypeOfCsl().cend(); ++it)
            out.insert(it.value(), it.key());
        out.insert(u"JFULL"_qs, u"article-journal"_qs);
        out.insert(u"EJOUR"_qs, u"article-journal"_qs);
        out.insert(u"CONF"_qs, u"paper-conference"_qs);
        out.insert(u"EBOOK"_qs, u"book"_qs);
        out.insert(u"ECHAP"_qs, u"chapter"_qs);
        out.insert(u"GEN"_qs, u"article"_qs);
        return out;
    }();
    return map.value(ty, u"article"_qs);
}


// Line breaks inside the value become spaces: a raw one would end the line early, and what follows
// could then be read as a tag of its own.
QString line(const char *tag, const QString &value)
{
    return QString::fromLatin1(tag) + QStringLiteral("  - ") + QString(value).replace(u'\n', u' ').replace(u'\r', u' ')
         + QStringLiteral("\r\n");
}

// Builds "family, given" with the particle in front of the family name: "van den", "Berg" and
// "Anna" give "van den Berg, Anna". Anything but an object gives an empty string, which makes
// risRecord skip the person.
QString nameOf(const Json &person)
{
    if (!person.is_object())
        return {};
    // A literal name is taken whole and wins over the separate parts.
    if (const auto literal = person.find("literal"); literal != person.end() && literal->is_string())
        return json::toQString(literal->get<std::string>());
    const QString family = cslField(person, "family");
    const QString given = cslField(person, "given");
    const QString particle = cslField(person, "non-dropping-particle");
    const QString fullFamily = particle.isEmpty() ? family : particle + u' ' + family;
    return given.isEmpty() ? fullFamily : fullFamily + QStringLiteral(", ") + given;
}

// The comma decides how the name is read. "Silva, Ana" is split at it; without one, "Ana Maria
// Silva" gives family "Silva" and given "Ana Maria", while a single word or five and more words
// stay whole as a literal.
Json personOf(const QString &raw)
{
    const QString name = raw.simplified();
    Json person = Json::object();
    const qsizetype comma = name.indexOf(u',');
    if (comma < 0) {
        // "Ana Silva" or an organisation: the last word is the family name when there are two to four words.
        const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
        if (words.size() >= 2 && words.size() <= 4) {
            person["family"] = json::toStd(words.last());
            person["given"] = json::toStd(words.mid(0, words.size() - 1).join(u' '));
        } else {
            person["literal"] = json::toStd(name);
        }
        return person;
    }
    person["family"] = json::toStd(name.left(comma).trimmed());
    // The given name ends at a second comma, if there is one: "Silva, Ana, Jr." gives "Ana".
    const QString given = name.mid(comma + 1).section(u',', 0, 0).trimmed();
    if (!given.isEmpty())
        person["given"] = json::toStd(given);
    return person;
}

// Reads the first element of the first date, so [[2021, 3, 5]] gives "2021". Each level is checked
// before it is indexed, since the item may come in any shape; a missing level gives an empty
// string.
QString yearOf(const Json &csl)
{
    const auto issued = csl.find("issued");
    if (issued == csl.end() || !issued->is_object())
        return {};
    const auto parts = issued->find("date-parts");
    if (parts == issued->end() || !parts->is_array() || parts->empty() || !(*parts)[0].is_array() || (*parts)[0].empty())
        return {};
    // The year may be stored as a number or as a string; both are accepted.
    const Json &year = (*parts)[0][0];
    return year.is_number_integer() ? QString::number(year.get<qint64>())
         : year.is_string()         ? json::toQString(year.get<std::string>())
                                    : QString();
}

} // namespace

// Fractions, booleans, arrays and objects come back empty, so callers can treat them just like a
// missing member.
QString cslField(const Json &csl, const char *key)
{
    const auto it = csl.find(key);
    if (it == csl.end())
        return {};
    if (it->is_string())
        return json::toQString(it->get<std::string>());
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    return {};
}

QString risRecord(const Json &csl, const QString &key)
{
    // TY has to come first, because parseRis opens a record at that tag. A missing or unlisted CSL
    // type is written as GEN.
    QString out = line("TY", risTypeOfCsl().value(cslField(csl, "type"), u"GEN"_qs));
    if (!key.isEmpty())
        out += line("ID", key);
    for (const auto &[role, tag] : {std::pair{"author", "AU"}, std::pair{"editor", "ED"}}) {
        const auto people = csl.find(role);
        if (people != csl.end() && people->is_array())
            for (const Json &p : *people)
                if (const QString n = nameOf(p); !n.isEmpty())
                    out += line(tag, n);
    }
    if (const QString t = cslField(csl, "title"); !t.isEmpty())
        out += line("TI", t);
    if (const QString c = cslField(csl, "container-title"); !c.isEmpty()) {
        out += line("T2", c);
        // A journal's name is written twice, under T2 and JO. Reading the record back gives it
        // once, since parseRis takes the first of these tags that has a value.
        if (cslField(csl, "type") == QLatin1String("article-journal"))
            out += line("JO", c);
    }
    if (const QString y = yearOf(csl); !y.isEmpty())
        out += line("PY", y);
    for (const auto &[field, tag] : {std::pair{"volume", "VL"}, std::pair{"issue", "IS"}}) {
        if (const QString v = cslField(csl, field); !v.isEmpty())
            out += line(tag, v);
    }
    if (const QString pages = cslField(csl, "page"); !pages.isEmpty()) {
        // Accepts a hyphen, an en dash or an em dash, repeated or with spaces around it: "123 --
        // 130" gives SP 123 and EP 130. A page without a dash, such as "e45", gives SP alone.
        static const QRegularExpression dash(QStringLiteral("\\s*[-\\x{2013}\\x{2014}]+\\s*"));
        const QStringList ends = pages.split(dash, Qt::SkipEmptyParts);
        out += line("SP", ends.value(0));
        if (ends.size() > 1)
            out += line("EP", ends.value(1));
    }
    // ISSN and ISBN share the tag SN, so an item that has both gets two SN lines.
    for (const auto &[field, tag] : {std::pair{"publisher", "PB"}, std::pair{"publisher-place", "CY"},
             std::pair{"ISSN", "SN"}, std::pair{"ISBN", "SN"}, std::pair{"DOI", "DO"}, std::pair{"URL", "UR"},
             std::pair{"abstract", "AB"}}) {
        if (const QString v = cslField(csl, field); !v.isEmpty())
            out += line(tag, v);
    }
    // Keywords are one comma-separated string in the item and one KW line each in the record;
    // parseRis joins them again with ", ".
    for (const QString &k : cslField(csl, "keyword").split(u',', Qt::SkipEmptyParts))
        out += line("KW", k.trimmed());
    out += QStringLiteral("ER  - \r\n");
    return out;
}

bool looksLikeRis(const QString &text)
{
    // Without the multiline option "^" matches at the start of the text alone, so a TY line
    // further down does not count; leading blank space and a byte-order mark do not matter.
    static const QRegularExpression first(QStringLiteral("^\\x{FEFF}?\\s*TY  - "), QRegularExpression::CaseInsensitiveOption);
    return first.match(text).hasMatch();
}

// Walks the lines with two pieces of state: `open`, true between a TY and its ER, and `record`,
// the pairs gathered so far. A faulty entry adds an error and the walk goes on with the next line.
RisParse parseRis(const QString &input)
{
    RisParse out;
    // The space after the dash is optional, so that "ER  -" still closes a record when trailing
    // blanks were stripped.
    static const QRegularExpression tagLine(QStringLiteral("^([A-Za-z][A-Za-z0-9])  -(?: (.*))?$"));
    QString text = input;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The CR LF pair comes first in the pattern; otherwise each such line end would split twice
    // and yield an extra empty line.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    QList<std::pair<QString, QString>> record;
    // Counts failed entries as well as good ones, so an error's number is the entry's place in the
    // text: if the second of three fails, the error says 2.
    int entry = 0;
    bool open = false;
    // Closes the gathered record. Values are grouped by tag in the order they were written, which
    // keeps the order of authors and keywords.
    auto finish = [&](bool terminated) {
        ++entry;
        QHash<QString, QStringList> tags;
        for (const auto &[tag, value] : std::as_const(record))
            tags[tag].append(value.trimmed());
        // Cleared before the early returns, so that a failed entry leaves no pairs behind for the
        // next one.
        record.clear();
        if (!terminated) {
            out.errors.append({entry, QStringLiteral("ris_unterminated")});
            return;
        }
        if (!tags.contains(u"TY"_qs)) {
            out.errors.append({entry, QStringLiteral("ris_missing_type")});
            return;
        }
        // The order of the names is the order of preference. A tag that is absent or whose first
        // value is empty passes the turn to the next name: an empty TI followed by a filled T1
        // gives T1's value.
        auto first = [&](std::initializer_list<const char16_t *> names) {
            for (const char16_t *n : names)
                if (const QStringList v = tags.value(QString::fromUtf16(n)); !v.isEmpty() && !v.first().isEmpty())
                    return v.first();
            return QString();
        };
        auto all = [&](std::initializer_list<const char16_t *> names) {
            QStringList values;
            for (const char16_t *n : names)
                values += tags.value(QString::fromUtf16(n));
            values.removeAll(QString());
            return values;
        };
        ParsedReference ref;
        Json &csl = ref.csl;
        csl["type"] = json::toStd(cslTypeOfRis(first({u"TY"}).toUpper()));
        // Values of the first tag come before those of the second, whatever their order in the
        // text, and a role without people is left out of the item.
        for (const auto &[names, role] : {std::pair{QStringList{u"AU"_qs, u"A1"_qs}, "author"},
                 std::pair{QStringList{u"ED"_qs, u"A2"_qs}, "editor"}}) {
            Json people = Json::array();
            for (const QString &n : names)
                for (const QString &v : tags.value(n))
                    if (!v.isEmpty())
                        people.push_back(personOf(v));
            if (!people.empty())
                csl[role] = std::move(people);
        }
        const auto set = [&](const char *key, const QString &value) {
            if (!value.isEmpty())
                csl[key] = json::toStd(value);
        };
        set("title", first({u"TI", u"T1"}));
        set("container-title", first({u"T2", u"JO", u"JF", u"JA", u"BT"}));
        // Takes the first four digits in a row, so "2019/03/12" gives [[2019]]; month and day are
        // not kept. Without four such digits the item gets no issued date.
        static const QRegularExpression year(QStringLiteral("(\\d{4})"));
        if (const auto m = year.match(first({u"PY", u"Y1", u"DA"})); m.hasMatch())
            csl["issued"] = Json{{"date-parts", Json::array({Json::array({m.captured(1).toInt()})})}};
        set("volume", first({u"VL"}));
        set("issue", first({u"IS"}));
        // SP 12 and EP 19 become the page "12-19"; with SP alone the page is that value.
        const QString sp = first({u"SP"});
        const QString ep = first({u"EP"});
        set("page", ep.isEmpty() ? sp : sp + u'-' + ep);
        set("publisher", first({u"PB"}));
        set("publisher-place", first({u"CY"}));
        set("DOI", first({u"DO"}));
        set("URL", first({u"UR"}));
        set("abstract", first({u"AB", u"N2"}));
        if (const QStringList kw = all({u"KW"}); !kw.isEmpty())
            csl["keyword"] = json::toStd(kw.join(QStringLiteral(", ")));
        ref.files = all({u"L1"});
        if (const QString id = first({u"ID"}); !id.isEmpty())
            csl["id"] = json::toStd(id);
        out.items.append(std::move(ref));
    };
    for (const QString &raw : lines) {
        const auto m = tagLine.match(raw);
        // An abstract wrapped over two lines, "First" and "second", becomes "First second". Blank
        // lines, and untagged lines outside a record, are passed over.
        if (!m.hasMatch()) {
            // A line that continues the value of the tag before it.
            if (open && !record.isEmpty() && !raw.trimmed().isEmpty())
                record.last().second += u' ' + raw.trimmed();
            continue;
        }
        const QString tag = m.captured(1).toUpper();
        if (tag == QLatin1String("TY")) {
            // A new TY before the ER means that the earlier record was cut short: it is reported,
            // and the new one starts with an empty buffer.
            if (open)
                finish(false);
            open = true;
        } else if (!open) {
            // Tags before any TY belong to a record that never started.
            record.append({tag, m.captured(2)});
            if (tag == QLatin1String("ER")) {
                // This ER closes an entry that had no TY, which still counts, so that the numbers
                // of later errors stay right.
                record.clear();
                ++entry;
                out.errors.append({entry, QStringLiteral("ris_missing_type")});
            }
            continue;
        }
        if (tag == QLatin1String("ER")) {
            finish(true);
            open = false;
            continue;
        }
        record.append({tag, m.captured(2)});
    }
    // The text ended inside a record.
    if (open)
        finish(false);
    return out;
}

} // namespace velmo
