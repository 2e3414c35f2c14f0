/*
 * Splits one bibliography entry, given as plain text, into CSL-style JSON fields plus the label
 * printed before it, by pattern matching alone. parseReference works through the entry from left
 * to right and cuts out or skips what it has recognised, so each later pattern sees less text and
 * has fewer chances to match wrongly. The text before the year, the opening quote or the first
 * sentence end goes to namesOf, which turns it into family and given names. What follows the title
 * is searched for volume, issue, pages, container and publisher, and the fields found then decide
 * the type. authorYearLabel works on the finished JSON and relies on the shape parseReference
 * gives it.
 */
#include "conversion/reference_parser.h"

#include <QRegularExpression>

namespace velmo::server::conversion {

namespace {

using Re = QRegularExpression;

// Matches one to four initials and nothing else, with optional dots, spaces or hyphens between
// them. A small letter is allowed only before a dot, so "Ch." matches while "Li" does not. The
// pattern is built on the first call and shared afterwards.
const Re &initialsPattern()
{
    // "A.", "D. E.", "J.-P.", "DM" (initials run together, as JSS and Vancouver set them).
    static const Re re(QStringLiteral("^((\\p{Lu}\\.?|\\p{Lu}\\p{Ll}?\\.)[\\s\\-]*){1,4}$"));
    return re;
}

// Up to four capitals run together pass, so "DM" counts as initials and "KNUTH" does not. A short
// family name in capitals, such as "LI", passes too, which is why uninvertedName also looks at the
// first word before it trusts the last.
bool isInitials(const QString &t)
{
    const QString s = t.trimmed();
    if (s.isEmpty())
        return false;
    if (initialsPattern().match(s).hasMatch())
        return s.size() <= 3 || s.contains(u'.') || s == s.toUpper();
    return false;
}

// Matches in lower case only: "van" is drawn into the family name, "Van" is treated as an ordinary
// word.
bool isParticle(const QString &w)
{
    static const Re re(QStringLiteral("^(da|de|do|dos|das|van|von|der|den|la|le|di|del|della|du|ter|ten|y|zu|al|el|bin|ibn)$"));
    return re.match(w).hasMatch();
}

// Recases words set wholly in capitals, "SMITH-JONES" to "Smith-Jones" and "O'NEIL" to "O'Neil".
// Mixed case such as "McKay" comes back untouched, as does a single letter.
QString titleCased(const QString &w)
{
    if (w.size() < 2 || w != w.toUpper() || !w.front().isLetter())
        return w;
    QString out = w.toLower();
    bool start = true;
    for (QChar &c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        // Decides for the next character: a capital follows a hyphen, an apostrophe or a space.
        start = c == u'-' || c == u'\'' || c == u' ';
    }
    return out;
}

// Looks for whole words with this capitalisation anywhere in the text, so "R Core Team" is a body
// and "Teamwork" is not.
bool isCorporate(const QString &t)
{
    static const Re re(QStringLiteral("\\b(Team|Group|Consortium|Foundation|Project|Organi[sz]ation|Committee|"
                                      "Association|Institute|Society|Council|Agency|Office|Bureau|Corporation|"
                                      "Inc|Ltd|Ministry|Department|Board|Centre|Center|University|Contributors)\\b"));
    return re.match(t).hasMatch();
}

// Builds the name object the other functions share. Only the family name is recased, since given
// names may be initials that must stay capitals. "given" is left out when blank, so its presence
// means there is something in it.
Json name(const QString &family, const QString &given)
{
    Json n = Json::object();
    n["family"] = json::toStd(titleCased(family.trimmed()));
    if (!given.trimmed().isEmpty())
        n["given"] = json::toStd(given.trimmed());
    return n;
}

// "Donald E. Knuth", "D. E. Knuth", "Zeileis A", "Ludwig van Beethoven": one name in its own order.
Json uninvertedName(const QString &text)
{
    // Simplifying first leaves single spaces, so each list entry is one word and the index
    // arithmetic below holds.
    QStringList words = text.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return Json::object();
    if (words.size() == 1)
        return name(words[0], {});
    // Initials after the family name (JSS, Vancouver): "Zeileis A", "Bates DM".
    qsizetype tail = words.size();
    // Walks back over undotted initials at the end and stops at the first word at the latest.
    // "Bates DM" gives tail 1, hence family "Bates" and given "DM". A dotted word stops the walk,
    // which keeps "Jr." for the suffix test.
    while (tail > 1 && isInitials(words[tail - 1]) && !words[tail - 1].contains(u'.'))
        --tail;
    // When the first word is itself initials, the last word is the family name after all: "J LI"
    // has tail 1 but falls through to the code below and becomes family "Li", given "J".
    if (tail < words.size() && tail >= 1 && !isInitials(words[0]))
        return name(words.mid(0, tail).join(u' '), words.mid(tail).join(u' '));
    // Family name last, with its particles ("van Beethoven"), a suffix left with the given names.
    qsizetype family = words.size() - 1;
    static const Re suffix(QStringLiteral("^(Jr\\.?|Sr\\.?|II|III|IV)$"));
    QString after;
    // The suffix is set aside and the family name moves one word left, provided a word remains for
    // it.
    if (family > 0 && suffix.match(words[family]).hasMatch()) {
        after = words[family];
        --family;
    }
    // Stops at index 1 so that at least one word stays with the given names. "Ludwig van
    // Beethoven" starts at index 2, takes in "van" and ends with family "van Beethoven".
    while (family > 1 && isParticle(words[family - 1]))
        --family;
    // The count leaves out the suffix word when there is one. For "John Smith Jr." the family
    // starts at 1 and 3 - 1 - 1 = 1 word is taken, "Smith".
    Json n = name(words.mid(family, words.size() - family - (after.isEmpty() ? 0 : 1)).join(u' '),
        words.mid(0, family).join(u' '));
    if (!after.isEmpty())
        n["suffix"] = json::toStd(after);
    return n;
}

// Accepts at most three words that each begin with a capital, or a few particles after the first,
// as in "Donald E.". It is looser than isInitials, and family names pass as well, so namesOf uses
// it only together with other signs.
bool givenLike(const QString &t)
{
    static const Re re(QStringLiteral("^(\\p{Lu}[\\p{Ll}'\\-]*\\.?|\\p{Lu}\\.)(\\s+(\\p{Lu}[\\p{Ll}'\\-]*\\.?|\\p{Lu}\\.|"
                                      "de|da|van|von))*$"));
    const QString s = t.trimmed();
    return s.split(u' ', Qt::SkipEmptyParts).size() <= 3 && re.match(s).hasMatch();
}

// The authors before the title: "Zeileis A, Grothendieck G", "Zeileis, A., & Grothendieck, G.",
// "D. E. Knuth, L. Lamport, and M. Smith", "Knuth, Donald E., and Leslie Lamport", "KNUTH, D. E.; LAMPORT, L.".
Json namesOf(QString segment)
{
    // Stays an empty array when no name is found, and parseReference then sets no "author" at all.
    Json authors = Json::array();
    segment = segment.simplified();
    static const Re etAl(QStringLiteral("(,?\\s*(et\\s+al\\.?|and\\s+others|e\\s+outros|et\\s+alii)\\s*)$"),
        Re::CaseInsensitiveOption);
    segment.remove(etAl);
    static const Re roles(QStringLiteral("\\s*\\((eds?|orgs?|coords?|hrsg)\\.?\\)\\s*"), Re::CaseInsensitiveOption);
    segment.remove(roles);
    segment = segment.trimmed();
    // Trailing punctuation goes, but not the dot of a last initial ("Westfall, P.").
    while (!segment.isEmpty() && QStringLiteral(",.:;").contains(segment.back())) {
        const qsizetype n = segment.size();
        // The dot stays only after a capital standing alone. In "Westfall, P." a space precedes
        // the "P", so the dot is kept; in "Bates DM." a letter precedes the "M", so it goes.
        if (segment.back() == u'.' && n >= 2 && segment.at(n - 2).isUpper() && (n == 2 || !segment.at(n - 3).isLetter()))
            break;
        segment.chop(1);
        segment = segment.trimmed();
    }
    if (segment.isEmpty())
        return authors;
    // A body's name is kept whole as a literal, commas included, because splitting it would make
    // people out of its parts. With semicolons present the text is a list and is split first.
    if (isCorporate(segment) && !segment.contains(u';')) {
        authors.push_back(Json{{"literal", json::toStd(segment)}});
        return authors;
    }
    static const Re joiners(QStringLiteral("\\s*,?\\s+(and|&|und|e|y|et)\\s+|\\s*,?\\s*&\\s*"));
    // Semicolons separate people without doubt, so a comma inside a part can only divide family
    // from given: "KNUTH, D. E.; LAMPORT, L." gives Knuth with "D. E." and Lamport with "L.".
    if (segment.contains(u';')) {
        for (const QString &person : segment.split(u';', Qt::SkipEmptyParts)) {
            const QString p = person.trimmed().remove(Re(QStringLiteral("^(and|&|e|y)\\s+")));
            const qsizetype comma = p.indexOf(u',');
            const Json n = comma > 0 ? name(p.left(comma), p.mid(comma + 1)) : uninvertedName(p);
            if (!n.empty())
                authors.push_back(n);
        }
        return authors;
    }
    // Turning the joining words into commas leaves one separator to split at. "Knuth, Donald E.,
    // and Leslie Lamport" becomes the tokens "Knuth", "Donald E." and "Leslie Lamport".
    segment.replace(joiners, QStringLiteral(", "));
    QStringList tokens;
    for (const QString &t : segment.split(u',', Qt::SkipEmptyParts))
        if (!t.trimmed().isEmpty())
            tokens.append(t.trimmed());
    // Inverted names ("Family, Given"): the second part of the first pair is initials or given names
    // while the first is one name.
    const bool inverted = tokens.size() >= 2 && !tokens[0].contains(u' ')
        && (isInitials(tokens[1]) || (givenLike(tokens[1]) && (tokens.size() == 2 || isInitials(tokens.value(3)) || tokens.size() == 3)));
    // A token is either paired with the one after it, which the extra ++i then skips, or read as a
    // complete name. With the three tokens above, the first two make one author and "Leslie
    // Lamport" goes to uninvertedName.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString &t = tokens[i];
        // In an inverted list the family may hold spaces, as in "Knuth, D., van Dyke, M.".
        // Otherwise only a one-word token takes the initials after it, because a token with a
        // space is probably a full name.
        if (i + 1 < tokens.size() && isInitials(tokens[i + 1]) && (inverted || !t.contains(u' '))) {
            authors.push_back(name(t, tokens[i + 1]));
            ++i;
        } else if (inverted && i == 0 && i + 1 < tokens.size()) {
            // Covers the first pair when its given names are written out; the test for inversion
            // has already looked at both tokens.
            authors.push_back(name(t, tokens[i + 1]));
            ++i;
        } else if (inverted && !t.contains(u' ') && i + 1 < tokens.size() && givenLike(tokens[i + 1])) {
            // Later pairs with given names written out need a one-word family, so that "Leslie
            // Lamport" is not taken as the family of the person after it.
            authors.push_back(name(t, tokens[i + 1]));
            ++i;
        } else {
            const Json n = uninvertedName(t);
            if (!n.empty())
                authors.push_back(n);
        }
    }
    return authors;
}

// Whether a full stop at `dot` ends a sentence: not one after an initial ("D. E. Knuth"), an
// abbreviation ("et al.", "Proc.", "Vol.") or inside a number.
bool endsSentence(const QString &text, qsizetype dot, bool capitalFamilies, bool names)
{
    // A dot with no space after it is inside something, such as "1.0" or "J.-P.".
    if (dot + 1 < text.size() && !text.at(dot + 1).isSpace())
        return false;
    // Collects the letters just before the dot. After a digit or a bracket the word is empty, and
    // the dot then ends the sentence, as in "1984.".
    qsizetype start = dot;
    while (start > 0 && text.at(start - 1).isLetter())
        --start;
    const QString word = text.mid(start, dot - start);
    // A capital alone ends a title ("... with R. R package version 1.0") but not a name.
    if (word.size() == 1 && word.front().isUpper() && names) {
        // Where families are set in capitals ("SOUZA, M. B. Title"), the last initial ends the
        // names when a word that is neither an initial nor a family follows.
        if (!capitalFamilies)
            return false;
        // In "SOUZA, M. B. Title" the dot after "M" is followed by " B." and does not end the
        // names; the one after "B" is followed by " Title" and does.
        static const Re nameNext(QStringLiteral("^\\s+(\\p{Lu}\\.|\\p{Lu}{2,}|\\p{Lu}\\p{Ll}?\\.)"));
        return !nameNext.match(text.mid(dot + 1)).hasMatch();
    }
    static const QStringList abbreviations{u"al"_qs, u"Proc"_qs, u"Vol"_qs, u"vol"_qs, u"no"_qs, u"No"_qs, u"pp"_qs,
        u"ed"_qs, u"eds"_qs, u"Ed"_qs, u"Eds"_qs, u"Jr"_qs, u"Sr"_qs, u"St"_qs, u"Dr"_qs, u"Inc"_qs, u"Univ"_qs,
        u"Conf"_qs, u"Int"_qs, u"Symp"_qs, u"Trans"_qs, u"Dept"_qs, u"Ph"_qs, u"e.g"_qs, u"i.e"_qs, u"cf"_qs,
        u"Mr"_qs, u"Ms"_qs, u"Mrs"_qs};
    return !abbreviations.contains(word);
}

// Returns the index of the closing mark itself, or -1 when no sentence ends. With `names` true a
// lone capital is read as an initial; callers pass false for titles, where "with R." may be the
// end.
qsizetype sentenceEnd(const QString &text, bool capitalFamilies = false, bool names = true)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if ((c == u'?' || c == u'!') && (i + 1 == text.size() || text.at(i + 1).isSpace()))
            return i;
        if (c == u'.' && endsSentence(text, i, capitalFamilies, names))
            return i;
    }
    return -1;
}

QString trimmedPunctuation(QString s)
{
    s = s.trimmed();
    while (!s.isEmpty() && QStringLiteral(",.;: ").contains(s.back()))
        s.chop(1);
    while (!s.isEmpty() && QStringLiteral(",.;: ").contains(s.front()))
        s.remove(0, 1);
    return s.trimmed();
}

// Strips closing punctuation the DOI pattern swallowed, one character at a time. A closing bracket
// goes only while it has no partner: "10.1000/a(1)b)." loses the dot and the last bracket and
// becomes "10.1000/a(1)b".
QString cleanDoi(QString doi)
{
    while (!doi.isEmpty()) {
        const QChar last = doi.back();
        if (QStringLiteral(".,;:]}\u201D\"'").contains(last)) {
            doi.chop(1);
        } else if ((last == u')' && doi.count(u'(') < doi.count(u')')) || (last == u'>' && doi.count(u'<') < doi.count(u'>'))) {
            doi.chop(1);
        } else {
            break;
        }
    }
    return doi;
}

// Leaves the key unset when only punctuation remains, so that later contains() tests mean a real
// value.
void setText(Json &csl, const char *key, const QString &value)
{
    const QString v = trimmedPunctuation(value);
    if (!v.isEmpty())
        csl[key] = json::toStd(v);
}

} // namespace

// The order of the steps matters. DOI and URL go first because their dots and digits would upset
// the sentence and number patterns; the year and the authors' end come next, then the title, and
// the numbers are read only from what follows the title. Fields that are not found stay unset,
// while "type" is set for every entry.
ParsedReference parseReference(const QString &entry)
{
    ParsedReference out;
    Json &csl = out.csl;
    QString text = entry.simplified();

    // The label: "[12]", "[Knu84]", "12.", "12".
    static const Re bracketLabel(QStringLiteral("^\\[([^\\]\\s][^\\]]{0,24})\\]\\s*"));
    static const Re numberLabel(QStringLiteral("^(\\d{1,4})(\\.|\\))?\\s+(?=\\D)"));
    if (const auto m = bracketLabel.match(text); m.hasMatch()) {
        out.label = m.captured(1).trimmed();
        text = text.mid(m.capturedEnd());
    } else if (const auto n = numberLabel.match(text); n.hasMatch()) {
        out.label = n.captured(1);
        text = text.mid(n.capturedEnd());
    }

    // DOI and address, taken out of the text before its parts are read.
    static const Re doiRe(QStringLiteral("(?:\\b(?:doi|DOI)\\s*:?\\s*|https?://(?:dx\\.)?doi\\.org/)?(10\\.\\d{4,9}/[^\\s\"]+)"));
    if (const auto m = doiRe.match(text); m.hasMatch()) {
        const QString doi = cleanDoi(m.captured(1));
        csl["DOI"] = json::toStd(doi);
        // Removes the prefix and the cleaned DOI but leaves the punctuation cleanDoi cut off. In
        // "doi:10.1000/xyz. Next" the dot stays in the text and can still end a sentence.
        text = text.left(m.capturedStart()) + text.mid(m.capturedStart(1) + doi.size());
    }
    // Runs after the DOI step, so a doi.org link already taken as a DOI is not stored again as the
    // URL.
    static const Re urlRe(QStringLiteral("(?:\\bURL:?\\s*)?<?((?:https?|ftp)://[^\\s<>]+|www\\.[^\\s<>]+)>?"));
    if (const auto m = urlRe.match(text); m.hasMatch()) {
        QString url = m.captured(1);
        while (!url.isEmpty()
            && (QStringLiteral(".,;:]>").contains(url.back()) || (url.back() == u')' && url.count(u'(') < url.count(u')'))))
            url.chop(1);
        csl["URL"] = json::toStd(url);
        text = text.left(m.capturedStart()) + text.mid(m.capturedStart(1) + url.size());
        text.remove(Re(QStringLiteral("^>")));
    }
    static const Re accessed(QStringLiteral("\\b(accessed|retrieved|acesso em|consultado)\\b[^.]*\\.?"), Re::CaseInsensitiveOption);
    // The date of access goes with the phrase, up to the next full stop; otherwise its year could
    // be taken for the year of publication further down.
    text.remove(accessed);
    text = text.simplified();

    // Year and where the authors end.
    qsizetype authorsEnd = -1;
    qsizetype restStart = -1;
    QString year;
    static const Re parenYear(QStringLiteral("\\(\\s*(1[5-9]\\d\\d|20\\d\\d)([a-z]?)\\s*(?:,[^)]*)?\\)|\\((n\\.\\s?d\\.|in press|forthcoming)\\)"),
        Re::CaseInsensitiveOption);
    static const Re quote(QStringLiteral("[\\x{201C}\\x{201E}\\x{00AB}\"]"));
    const qsizetype firstQuote = text.indexOf(quote);
    // A bracketed year after the opening quote belongs to the journal, not to the authors, so it
    // must come before the quote to mark their end. "(n.d.)" or "(in press)" also marks the place
    // but leaves `year` empty for the later searches.
    if (const auto m = parenYear.match(text); m.hasMatch() && (firstQuote < 0 || m.capturedStart() < firstQuote)) {
        authorsEnd = m.capturedStart();
        restStart = m.capturedEnd();
        if (!m.captured(1).isEmpty()) {
            year = m.captured(1);
            if (!m.captured(2).isEmpty())
                csl["year-suffix"] = json::toStd(m.captured(2));
        }
    } else if (firstQuote > 0) {
        authorsEnd = firstQuote;
        // The rest starts at the quote itself, because the title pattern needs the opening mark.
        restStart = firstQuote;
    } else {
        // The first sentence (Chicago puts the year after it: "Knuth, Donald E. 1984.").
        static const Re capitalFamily(QStringLiteral("^\\p{Lu}{2,}[\\p{Lu}\\-' ]*,"));
        const qsizetype end = sentenceEnd(text, capitalFamily.match(text).hasMatch());
        // One past the mark, so a last initial keeps its dot. With no sentence end both positions
        // are 0: there are no authors and the whole text is read as the title onward.
        authorsEnd = end < 0 ? 0 : end + 1;
        restStart = end < 0 ? 0 : end + 1;
        static const Re yearAfter(QStringLiteral("^\\s*(1[5-9]\\d\\d|20\\d\\d)([a-z]?)\\.\\s"));
        if (const auto y = yearAfter.match(text.mid(restStart)); y.hasMatch()) {
            year = y.captured(1);
            if (!y.captured(2).isEmpty())
                csl["year-suffix"] = json::toStd(y.captured(2));
            // The match includes the space after the year's dot; the -1 leaves that space in the
            // rest.
            restStart += y.capturedEnd() - 1;
        }
    }
    // Catches a year still inside the authors' part. In "Knuth, Donald E. 1984. Title" the dot
    // after "E" ends nothing, so the part runs through "1984."; the year is taken from its end and
    // authorsEnd moves back to before it.
    if (year.isEmpty()) {
        static const Re yearInAuthors(QStringLiteral("[,.]?\\s*(1[5-9]\\d\\d|20\\d\\d)([a-z]?)[.,]?\\s*$"));
        if (const auto y = yearInAuthors.match(text.left(authorsEnd)); y.hasMatch()) {
            year = y.captured(1);
            if (!y.captured(2).isEmpty())
                csl["year-suffix"] = json::toStd(y.captured(2));
            authorsEnd = y.capturedStart(1);
        }
    }
    const Json authors = namesOf(text.left(authorsEnd));
    if (!authors.empty())
        csl["author"] = authors;

    // Title: quoted, else the next sentence.
    QString rest = text.mid(restStart);
    // Drops what stood between the year and the title, such as the dot in "(1984). Title", which
    // would otherwise end an empty first sentence.
    rest.remove(Re(QStringLiteral("^[\\s.,:;]+")));
    QString title;
    static const Re quoted(QStringLiteral("^[\\x{201C}\\x{201E}\\x{00AB}\"](.+?)[\\x{201D}\\x{201C}\\x{00BB}\"]"));
    if (const auto q = quoted.match(rest); q.hasMatch()) {
        title = q.captured(1);
        rest = rest.mid(q.capturedEnd());
    } else {
        const qsizetype end = sentenceEnd(rest, false, false);
        // A closing full stop is dropped, but "?" or "!" is part of the title and stays. Without a
        // sentence end everything left is the title and nothing remains for the other fields.
        title = end < 0 ? rest : rest.left(end + (rest.at(end) == u'.' ? 0 : 1));
        rest = end < 0 ? QString() : rest.mid(end + 1);
    }
    setText(csl, "title", title);
    rest = trimmedPunctuation(rest);

    // Volume, issue and pages.
    static const Re volIssuePages(QStringLiteral("(?:\\b[Vv]ol(?:ume)?\\.?\\s*)?\\b(\\d{1,5})\\s*\\(([^)]{1,15})\\)\\s*(?:[,:]\\s*(?:pp?\\.\\s*)?"
                                                 "(\\d+[\\-\\x{2013}\\x{2014}]+\\d+|[A-Za-z]?\\d+))?"));
    static const Re volCommaPages(QStringLiteral(",\\s*(\\d{1,5}),\\s*(?:pp?\\.\\s*)?(\\d+\\s*[\\-\\x{2013}\\x{2014}]+\\s*\\d+)\\b"));
    static const Re volPages(QStringLiteral("\\b(\\d{1,5})\\s*:\\s*(\\d+[\\-\\x{2013}\\x{2014}]+\\d+|[A-Za-z]?\\d+)"));
    static const Re vol(QStringLiteral("\\b(?:[Vv]ol(?:ume)?|Bd|v)\\.?\\s*(\\d+)"));
    static const Re issue(QStringLiteral("\\b(?:[Nn]o|[Nn]um|[Nn]umber|[Ii]ssue|[Nn]r|n|Heft)\\.?\\s*(\\d+[\\-/]?\\d*)"));
    static const Re pages(QStringLiteral("\\b(?:pp?|S|pages)\\.?\\s*(\\d+(?:\\s*[\\-\\x{2013}\\x{2014}]+\\s*\\d+)?)|"
                                         ",\\s*(\\d+\\s*[\\-\\x{2013}\\x{2014}]+\\s*\\d+)\\b"));
    // Ends up at the start of the earliest number found, so that the text before it is the
    // container's name. Each match below may only move it to the left.
    qsizetype containerEnd = rest.size();
    // Gives ranges one form: "97 -- 111" becomes "97-111".
    auto dashed = [](QString s) {
        s.remove(u' ');
        s.replace(Re(QStringLiteral("[\\-\\x{2013}\\x{2014}]+")), QStringLiteral("-"));
        return s;
    };
    // The patterns run from the most telling to the least. "Journal of Trees, 14(6), 1-27" gives
    // volume 14, issue 6, pages 1-27 and a container ending before "14"; the looser ones are tried
    // only when this fails.
    if (const auto m = volIssuePages.match(rest); m.hasMatch()) {
        csl["volume"] = json::toStd(m.captured(1));
        csl["issue"] = json::toStd(m.captured(2).trimmed());
        if (!m.captured(3).isEmpty())
            csl["page"] = json::toStd(dashed(m.captured(3)));
        containerEnd = m.capturedStart();
    } else if (const auto p = volCommaPages.match(rest); p.hasMatch()) {
        csl["volume"] = json::toStd(p.captured(1));
        csl["page"] = json::toStd(dashed(p.captured(2)));
        containerEnd = p.capturedStart();
    } else if (const auto p = volPages.match(rest); p.hasMatch()) {
        csl["volume"] = json::toStd(p.captured(1));
        csl["page"] = json::toStd(dashed(p.captured(2)));
        containerEnd = p.capturedStart();
    } else {
        if (const auto v = vol.match(rest); v.hasMatch()) {
            csl["volume"] = json::toStd(v.captured(1));
            containerEnd = std::min(containerEnd, v.capturedStart());
        }
        // An issue counts only beside a volume; otherwise the number stays in the text.
        if (const auto i = issue.match(rest); i.hasMatch() && csl.contains("volume")) {
            csl["issue"] = json::toStd(i.captured(1));
            containerEnd = std::min(containerEnd, i.capturedStart());
        }
    }
    // Also reached when volume and issue matched without pages, as in "14(6). pp. 1-27". The first
    // capture holds labelled pages, the second a bare range after a comma.
    if (!csl.contains("page")) {
        if (const auto p = pages.match(rest); p.hasMatch()) {
            csl["page"] = json::toStd(dashed(p.captured(1).isEmpty() ? p.captured(2) : p.captured(1)));
            containerEnd = std::min(containerEnd, p.capturedStart());
        }
    }
    if (year.isEmpty()) {
        // The last year of the entry (IEEE sets it at the end; pages and numbers never look like one).
        static const Re anyYear(QStringLiteral("(?<![\\d\\-\\x{2013}/.])(1[5-9]\\d\\d|20\\d\\d)([a-z]?)(?![\\d\\-\\x{2013}/])"));
        // The loop runs to the end so that the last match wins. In a range like "1999-2010"
        // neither number matches, as each touches the dash.
        auto it = anyYear.globalMatch(rest);
        qsizetype at = -1;
        while (it.hasNext()) {
            const auto m = it.next();
            year = m.captured(1);
            at = m.capturedStart();
            if (!m.captured(2).isEmpty())
                csl["year-suffix"] = json::toStd(m.captured(2));
        }
        if (at >= 0)
            containerEnd = std::min(containerEnd, at);
    }
    // The nested form [[1984]] is what authorYearLabel reads back.
    if (!year.isEmpty())
        csl["issued"] = Json{{"date-parts", Json::array({Json::array({year.toInt()})})}};

    // The container: what comes before the numbers ("In Proceedings of ...", "Journal of ...").
    QString container = rest.left(containerEnd);
    bool inBook = false;
    static const Re in(QStringLiteral("^(In|Em|En|In:|Em:)\\s*:?\\s+"));
    if (const auto m = in.match(container); m.hasMatch()) {
        inBook = true;
        container = container.mid(m.capturedEnd());
        static const Re editors(QStringLiteral("^.*\\((?:eds?|orgs?|hrsg)\\.?\\)\\s*,?\\s*"), Re::CaseInsensitiveOption);
        // Drops everything up to the editors' mark: "In A. Smith (Ed.), Handbook of Trees" leaves
        // "Handbook of Trees". The editors are not stored.
        container.remove(editors);
    }
    static const Re publisherWords(QStringLiteral("\\b(Press|Verlag|Springer|Wiley|Publishing|Publishers|Publications|"
                                                  "Addison[\\- ]Wesley|Chapman|CRC|Elsevier|O'Reilly|Editora|Prentice|"
                                                  "Academic|McGraw|Birkh\\x{00E4}user|Sage|SIAM|Pearson|Cambridge|Oxford)\\b"));
    // "Springer-Verlag, New York" or "New York: Springer": the publisher's part of what is left.
    QStringList parts = container.split(Re(QStringLiteral("(?<!\\b\\p{Lu})\\.\\s+")), Qt::SkipEmptyParts);
    // The first part names the container unless it turns out to be the publisher. The split skips
    // dots after a lone capital, so initials stay whole.
    QString containerText = parts.isEmpty() ? QString() : parts.front();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (publisherWords.match(parts[i]).hasMatch()) {
            QString publisher = parts[i];
            if (const qsizetype colon = publisher.indexOf(u':'); colon > 0 && colon < publisher.size() - 2)
                publisher = publisher.mid(colon + 1); // "New York: Springer"
            else if (const qsizetype comma = publisher.indexOf(u','); comma > 0)
                publisher = publisher.left(comma); // "Springer-Verlag, New York"
            setText(csl, "publisher", publisher);
            // For "Addison-Wesley, Reading" the publisher is "Addison-Wesley" and no container is
            // left, which lets the entry become a book below.
            if (i == 0)
                containerText.clear();
            break;
        }
    }
    containerText = trimmedPunctuation(containerText);
    static const Re kind(QStringLiteral("\\b(thesis|dissertation|tese|disserta\\x{00E7}\\x{00E3}o|doctoral)\\b"), Re::CaseInsensitiveOption);
    static const Re report(QStringLiteral("\\b(technical report|tech\\. rep|report|working paper|discussion paper)\\b"),
        Re::CaseInsensitiveOption);
    static const Re preprint(QStringLiteral("\\b(arxiv|preprint|biorxiv|ssrn)\\b"), Re::CaseInsensitiveOption);
    const bool numbered = csl.contains("volume") || csl.contains("page");
    if (!containerText.isEmpty() && !(containerText.size() < 3))
        csl["container-title"] = json::toStd(containerText);
    // The first match decides. Thesis, report and preprint words are sought in all the text after
    // the title, so they outrank "In" and the numbers, while the same words in the title have no
    // effect.
    if (kind.match(rest).hasMatch())
        csl["type"] = "thesis";
    else if (report.match(rest).hasMatch())
        csl["type"] = "report";
    else if (preprint.match(rest).hasMatch())
        csl["type"] = "article";
    else if (inBook)
        csl["type"] = QRegularExpression(QStringLiteral("\\b(Proc|Conference|Workshop|Symposium|Congress|Meeting)"))
                              .match(containerText).hasMatch()
            ? "paper-conference"
            : "chapter";
    else if (csl.contains("container-title") && numbered)
        csl["type"] = "article-journal";
    else if (csl.contains("publisher"))
        csl["type"] = "book";
    else
        csl["type"] = csl.contains("container-title") ? "article-journal" : "document";
    return out;
}

// Gives "Knuth 1984" for one author, "Knuth and Lamport 1984a" for two and "Zeileis et al. 2005"
// for more. Without an author or a year there is no label.
std::optional<QString> authorYearLabel(const Json &csl)
{
    if (!csl.contains("author") || csl["author"].empty() || !csl.contains("issued"))
        return std::nullopt;
    auto familyOf = [](const Json &n) {
        if (n.contains("family"))
            return json::toQString(n["family"].get<std::string>());
        if (n.contains("literal"))
            return json::toQString(n["literal"].get<std::string>());
        return QString();
    };
    const Json &authors = csl["author"];
    QString names = familyOf(authors[0]);
    if (authors.size() == 2)
        names += QStringLiteral(" and ") + familyOf(authors[1]);
    else if (authors.size() > 2)
        names += QStringLiteral(" et al.");
    // Expects "issued" to hold date-parts with an integer year first, as parseReference writes it;
    // the shape is not checked here.
    QString year = QString::number(csl["issued"]["date-parts"][0][0].get<int>());
    if (csl.contains("year-suffix"))
        year += json::toQString(csl["year-suffix"].get<std::string>());
    return names + u' ' + year;
}

} // namespace velmo::server::conversion
