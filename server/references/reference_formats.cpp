/*
 * Writes references as BibTeX, BibLaTeX, RIS or CSL JSON and reads such text back into CSL items.
 * Reading tells the format from the text itself: JSON by its first character, then RIS, then
 * BibTeX entries. RIS and JSON need no outside program, while the BibTeX flavours go through a
 * pandoc process under one deadline per call. BibTeX text is first cut into numbered entries, so
 * that a bad one can be singled out and file paths read from the raw text. What pandoc returns is
 * tied back to the entries by citation key.
 */
#include "references/reference_formats.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>

namespace velmo::server {

namespace {

// Outcome of one pandoc call: `out` counts when `ok` is true, `error` when it is false.
struct Run
{
    bool ok = false;
    QByteArray out;
    QString error;
};

// Starting and finishing draw on the same deadline, so a slow start leaves less time for the work.
Run runPandoc(const ReferenceTools &tools, const QStringList &arguments, const QByteArray &input,
    const QDeadlineTimer &deadline)
{
    Run run;
    QProcess process;
    process.start(tools.pandoc, arguments);
    // Qt's wait functions take -1 as "no limit"; the floor of 1 ms keeps the wait bounded whatever
    // the deadline returns.
    if (!process.waitForStarted(int(std::max<qint64>(1, deadline.remainingTime())))) {
        run.error = QStringLiteral("cannot start %1").arg(tools.pandoc);
        return run;
    }
    process.write(input);
    // Pandoc reads standard input up to its end, so it would wait for more if the channel stayed
    // open. The channel closes once the buffered input is written, which happens during the wait
    // below.
    process.closeWriteChannel();
    if (!process.waitForFinished(int(std::max<qint64>(1, deadline.remainingTime())))) {
        process.kill();
        // Gives the killed process up to 5 seconds to go away before `process` is destroyed; this
        // comes on top of the deadline.
        process.waitForFinished(5000);
        run.error = QStringLiteral("pandoc took too long");
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!run.ok)
        run.error = QString::fromUtf8(process.readAllStandardError()).trimmed().left(300);
    return run;
}

QString escapeHtml(const QString &text)
{
    // "&" has to go first: replaced last, it would turn the "&lt;" made from "<" into "&amp;lt;".
    // The copy is needed because replace() changes its string in place.
    return QString(text).replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
}

// pandoc reads CSL titles as HTML and writes BibTeX titles in title case: a title kept as a whole
// ("nocase") comes out as written.
Json forPandoc(const KeyedReference &r)
{
    Json csl = r.csl.is_object() ? r.csl : Json::object();
    // The key replaces whatever id the item had. Pandoc uses the id as the entry's key, which is
    // what withDoiAndUrl looks for.
    csl["id"] = json::toStd(r.key);
    for (const char *field : {"title", "container-title"}) {
        const auto it = csl.find(field);
        if (it != csl.end() && it->is_string())
            *it = "<span class=\"nocase\">" + json::toStd(escapeHtml(json::toQString(it->get<std::string>())))
                + "</span>";
    }
    return csl;
}

// pandoc's BibTeX writer leaves DOI and URL out: they go in after each entry's first line.
QByteArray withDoiAndUrl(const QByteArray &bibtex, const QList<KeyedReference> &references)
{
    QHash<QString, QString> extra;
    for (const KeyedReference &r : references) {
        QString fields;
        for (const auto &[csl, bib] : {std::pair{"DOI", "doi"}, std::pair{"URL", "url"}}) {
            const auto it = r.csl.find(csl);
            if (it != r.csl.end() && it->is_string()) {
                QString value = json::toQString(it->get<std::string>());
                // A stray brace in the value would end the field early or leave the entry
                // unclosed.
                value.remove(u'{').remove(u'}');
                // Both places are filled in one pass, so a "%2" inside a URL such as "a%2Fb" is
                // left alone.
                fields += QStringLiteral("  %1 = {%2},\n").arg(QLatin1String(bib), value);
            }
        }
        if (!fields.isEmpty())
            extra.insert(r.key, fields);
    }
    // Matches an entry's first line when nothing follows the comma: "@article{smith2020," gives
    // "smith2020".
    static const QRegularExpression head(QStringLiteral("^@\\w+\\{([^,\\s]+),\\s*$"));
    QStringList lines = QString::fromUtf8(bibtex).split(u'\n');
    QString out;
    for (const QString &line : std::as_const(lines)) {
        out += line + u'\n';
        const auto m = head.match(line);
        if (m.hasMatch() && extra.contains(m.captured(1)))
            out += extra.value(m.captured(1));
    }
    // The loop ends every piece with a newline, one more than the text had: "a\n" splits into "a"
    // and "", which come out as "a\n\n".
    out.chop(1);
    return out.toUtf8();
}

// The value of a field of one BibTeX entry, braces or quotes removed; empty when absent.
QString fieldOf(const QString &entry, const QString &name)
{
    // The comma or white space in front keeps "file" from matching inside "profile". A bare value,
    // such as a number or an abbreviation, has no delimiter and so counts as absent.
    const QRegularExpression start(QStringLiteral("[,\\s]") + QRegularExpression::escape(name) + QStringLiteral("\\s*=\\s*([{\"])"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = start.match(entry);
    if (!m.hasMatch())
        return {};
    const QChar open = m.captured(1).front();
    qsizetype i = m.capturedEnd();
    // Depth 1 stands for the opening delimiter, brace or quote. Inner braces are kept: {a{b}c}
    // gives a{b}c, and in "a{"}b" the middle quote is at depth 2 and does not end the value. An
    // unclosed value runs to the end of the entry.
    int depth = 1;
    QString value;
    for (; i < entry.size(); ++i) {
        const QChar c = entry[i];
        if (open == u'"' && c == u'"' && depth == 1)
            break;
        if (c == u'{')
            ++depth;
        else if (c == u'}' && --depth == 0)
            break;
        value += c;
    }
    return value;
}

// Titles read as written: pandoc makes BibTeX titles sentence case ("Infrastructure" becomes
// "infrastructure") unless they are braced as a whole, so the title fields get one more pair.
QString withTitlesAsWritten(QString entry)
{
    static const QRegularExpression start(QStringLiteral("([,\\s](?:title|booktitle|subtitle|maintitle)\\s*=\\s*)([{\"])"),
        QRegularExpression::CaseInsensitiveOption);
    qsizetype from = 0;
    for (;;) {
        const auto m = start.match(entry, from);
        if (!m.hasMatch())
            return entry;
        const QChar open = m.captured(2).front();
        qsizetype i = m.capturedEnd();
        int depth = 1;
        for (; i < entry.size(); ++i) {
            if (open == u'"' && entry[i] == u'"' && depth == 1)
                break;
            if (entry[i] == u'{')
                ++depth;
            else if (entry[i] == u'}' && --depth == 0)
                break;
        }
        if (i >= entry.size())
            return entry; // never closed: pandoc reports the entry
        const QString value = entry.mid(m.capturedEnd(), i - m.capturedEnd());
        const QString wrapped = QStringLiteral("{{") + value + QStringLiteral("}}");
        // Both delimiters are replaced along with the value, so title = "A {B} c" becomes title =
        // {{A {B} c}}.
        entry.replace(m.capturedStart(2), i + 1 - m.capturedStart(2), wrapped);
        // Searching goes on behind the new text; from the old position the same title would match
        // again and be wrapped without end.
        from = m.capturedStart(2) + wrapped.size();
    }
}

// The key as written, without surrounding white space: "@book{ smith20 , ..." gives "smith20". It
// is compared with the ids in pandoc's output; an entry without a key gives an empty string.
QString keyOf(const QString &entry)
{
    static const QRegularExpression head(QStringLiteral("^\\s*@\\w+\\s*[{(]\\s*([^,\\s]+)\\s*,"));
    const auto m = head.match(entry);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Tells entries that are not references. They get no number and are passed to pandoc ahead of each
// batch.
bool isDefinition(const QString &entry)
{
    static const QRegularExpression kind(QStringLiteral("^\\s*@(string|preamble|comment)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return kind.match(entry).hasMatch();
}

// The number stays with the entry through the halving, so that errors and file paths can still be
// matched to it.
struct BibEntry
{
    int number = 0; // from 1
    QString text;
};

// Reads entries through pandoc, halving a batch that fails until the entries that fail are alone.
void parseBatch(const QList<BibEntry> &batch, const QString &definitions, const ReferenceTools &tools,
    const QDeadlineTimer &deadline, QList<std::pair<int, Json>> &items, QList<std::pair<int, QString>> &errors)
{
    if (batch.isEmpty())
        return;
    // The halves share one deadline. A larger batch cut off by it fails, is split, and its entries
    // are then reported here one by one.
    if (deadline.hasExpired()) {
        for (const BibEntry &e : batch)
            errors.append({e.number, QStringLiteral("references_timeout")});
        return;
    }
    // The definitions go with each batch, since an entry may use an @string abbreviation after its
    // batch was split.
    QString input = definitions;
    for (const BibEntry &e : batch)
        input += withTitlesAsWritten(e.text) + u'\n';
    const Run run = runPandoc(tools, {QStringLiteral("-f"), QStringLiteral("biblatex"), QStringLiteral("-t"),
                                         QStringLiteral("csljson")}, input.toUtf8(), deadline);
    Json parsed;
    bool ok = run.ok;
    if (ok) {
        try {
            parsed = json::parse(run.out);
            ok = parsed.is_array();
        } catch (const std::exception &) {
            ok = false;
        }
    }
    if (ok) {
        // Matched by key rather than by position, because an entry missing from the output would
        // shift those after it. take() removes the item, so a second entry with the same key in
        // the batch is reported as unreadable.
        QHash<QString, Json> byKey;
        for (const Json &item : parsed)
            if (item.is_object() && item.contains("id") && item["id"].is_string())
                byKey.insert(json::toQString(item["id"].get<std::string>()), item);
        for (const BibEntry &e : batch) {
            const QString key = keyOf(e.text);
            if (byKey.contains(key))
                items.append(std::pair<int, Json>(e.number, byKey.take(key)));
            else
                errors.append({e.number, QStringLiteral("bibtex_entry_unreadable")});
        }
        return;
    }
    if (batch.size() == 1) {
        errors.append({batch.first().number, QStringLiteral("bibtex_syntax_error")});
        return;
    }
    // One bad entry among 8 costs 7 runs: the full batch, then two halves at sizes 4, 2 and 1. The
    // other seven are still read.
    const qsizetype half = batch.size() / 2;
    parseBatch(batch.mid(0, half), definitions, tools, deadline, items, errors);
    parseBatch(batch.mid(half), definitions, tools, deadline, items, errors);
}

} // namespace

// The match is exact and case-sensitive: "BibTeX" gives nullopt.
std::optional<ReferenceFormat> referenceFormatNamed(const QString &name)
{
    if (name == QLatin1String("bibtex"))
        return ReferenceFormat::bibtex;
    if (name == QLatin1String("biblatex"))
        return ReferenceFormat::biblatex;
    if (name == QLatin1String("ris"))
        return ReferenceFormat::ris;
    if (name == QLatin1String("csljson"))
        return ReferenceFormat::cslJson;
    return std::nullopt;
}

QString fileExtension(ReferenceFormat format)
{
    switch (format) {
    case ReferenceFormat::bibtex:
    case ReferenceFormat::biblatex:
        return QStringLiteral("bib");
    case ReferenceFormat::ris:
        return QStringLiteral("ris");
    case ReferenceFormat::cslJson:
        return QStringLiteral("json");
    }
    return {};
}

QByteArray contentType(ReferenceFormat format)
{
    switch (format) {
    case ReferenceFormat::bibtex:
    case ReferenceFormat::biblatex:
        return "application/x-bibtex; charset=utf-8";
    case ReferenceFormat::ris:
        return "application/x-research-info-systems; charset=utf-8";
    case ReferenceFormat::cslJson:
        return "application/vnd.citationstyles.csl+json; charset=utf-8";
    }
    return {};
}

// Returns nullopt just when pandoc fails, and then fills `error` if the caller passed one.
std::optional<QByteArray> exportReferences(
    const QList<KeyedReference> &references, ReferenceFormat format, const ReferenceTools &tools, QString *error)
{
    if (format == ReferenceFormat::ris) {
        QString out;
        for (const KeyedReference &r : references)
            out += risRecord(r.csl, r.key) + QStringLiteral("\r\n");
        return out.toUtf8();
    }
    if (format == ReferenceFormat::cslJson) {
        Json list = Json::array();
        for (const KeyedReference &r : references) {
            // Titles stay as stored here: the "nocase" markup of forPandoc is meant for pandoc and
            // would show up in the exported JSON.
            Json csl = r.csl.is_object() ? r.csl : Json::object();
            csl["id"] = json::toStd(r.key);
            list.push_back(std::move(csl));
        }
        return json::dump(list);
    }
    // No references is a success with empty bytes, distinct from nullopt, and needs no process.
    if (references.isEmpty())
        return QByteArray();
    Json list = Json::array();
    for (const KeyedReference &r : references)
        list.push_back(forPandoc(r));
    const QString target = format == ReferenceFormat::bibtex ? QStringLiteral("bibtex") : QStringLiteral("biblatex");
    const Run run = runPandoc(tools, {QStringLiteral("-f"), QStringLiteral("csljson"), QStringLiteral("-t"), target},
        json::dump(list), QDeadlineTimer(tools.timeoutMs));
    if (!run.ok) {
        if (error)
            *error = run.error;
        return std::nullopt;
    }
    return format == ReferenceFormat::bibtex ? withDoiAndUrl(run.out, references) : run.out;
}

// Cuts out the entries by counting brackets and drops the text between them.
QStringList splitBibtexEntries(const QString &text)
{
    QStringList entries;
    qsizetype i = 0;
    while ((i = text.indexOf(u'@', i)) >= 0) {
        // Only an "@" that starts a line (after white space) starts an entry.
        qsizetype back = i - 1;
        while (back >= 0 && (text[back] == u' ' || text[back] == u'\t'))
            --back;
        // An "@" in the middle of a line, as in a mail address, is passed over.
        if (back >= 0 && text[back] != u'\n' && text[back] != u'\r') {
            ++i;
            continue;
        }
        const qsizetype open = text.indexOf(QRegularExpression(QStringLiteral("[{(]")), i);
        if (open < 0)
            break;
        // Only the bracket kind that opened the entry is counted, so the braces in @string(x =
        // {a}) do not matter.
        const QChar closing = text[open] == u'{' ? u'}' : u')';
        int depth = 0;
        qsizetype j = open;
        for (; j < text.size(); ++j) {
            if (text[j] == text[open])
                ++depth;
            else if (text[j] == closing && --depth == 0)
                break;
            // A new entry at a line start inside an unclosed one: the first never closes.
            if (text[j] == u'\n' && j + 1 < text.size() && text[j + 1] == u'@' && depth > 0)
                break;
        }
        // An unclosed entry is kept without its end, for pandoc to judge: "@a{x,\n@b{y}" gives
        // "@a{x," and "@b{y}".
        const qsizetype end = j < text.size() && text[j] == closing ? j + 1 : j;
        entries.append(text.mid(i, end - i));
        i = end;
    }
    return entries;
}

// Example: "Paper:files/a.pdf:PDF;b.pdf" gives "files/a.pdf" and "b.pdf".
QStringList bibtexFilePaths(const QString &field)
{
    QStringList out;
    // Entries are separated by ";" (not "\;"); each is a path or "description:path:type".
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == u'\\' && i + 1 < field.size() && (field[i + 1] == u';' || field[i + 1] == u':')) {
            // Private-use characters stand in for the escaped separators, U+E001 for ";" and
            // U+E002 for ":", so that the split at ":" does not see them. They are turned back
            // once the path is known.
            current += QChar(0xE000 + (field[i + 1] == u';' ? 1 : 2)); // kept for the next split
            ++i;
        } else if (field[i] == u';') {
            parts.append(current);
            current.clear();
        } else {
            current += field[i];
        }
    }
    parts.append(current);
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]$"));
    for (QString part : std::as_const(parts)) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        QStringList pieces = part.split(u':');
        QString path;
        if (pieces.size() >= 3) {
            // "name:path:type"; a Windows drive letter splits the path once more ("name:C:\x:PDF").
            pieces.removeFirst();
            pieces.removeLast();
            path = pieces.join(u':');
        } else if (pieces.size() == 2 && drive.match(pieces[0]).hasMatch()) {
            path = part; // "C:\x.pdf"
        } else {
            path = part;
        }
        path.replace(QChar(0xE001), u';').replace(QChar(0xE002), u':');
        // "name::PDF" has an empty path in the middle and adds nothing.
        if (!path.isEmpty())
            out.append(path);
    }
    return out;
}

// Problems with the input come back in `errors`, next to the items that could be read. Number 0
// means the input as a whole; other numbers count from 1.
ReferenceParse parseReferences(const QByteArray &bytes, const ReferenceTools &tools)
{
    ReferenceParse out;
    QString text = QString::fromUtf8(bytes);
    // trimmed() does not take U+FEFF for white space, so a mark left here would hide a leading "["
    // or "{".
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QString trimmed = text.trimmed();
    // A single object is accepted as JSON too, so that it gets the "not a list" error instead of
    // being searched for BibTeX entries.
    if (trimmed.startsWith(u'[') || trimmed.startsWith(u'{')) {
        out.format = ReferenceFormat::cslJson;
        Json parsed;
        try {
            parsed = json::parse(trimmed.toUtf8());
        } catch (const std::exception &) {
            out.errors.append({0, QStringLiteral("csljson_malformed")});
            return out;
        }
        if (!parsed.is_array()) {
            out.errors.append({0, QStringLiteral("csljson_not_a_list")});
            return out;
        }
        int n = 0;
        for (const Json &item : parsed) {
            // Bad items are counted too, so the number is the position in the list.
            ++n;
            if (!item.is_object()) {
                out.errors.append({n, QStringLiteral("csljson_not_an_item")});
                continue;
            }
            out.items.append(ParsedReference{item, {}});
        }
        return out;
    }
    if (looksLikeRis(text)) {
        out.format = ReferenceFormat::ris;
        RisParse ris = parseRis(text);
        out.items = std::move(ris.items);
        out.errors = std::move(ris.errors);
        return out;
    }
    const QStringList entries = splitBibtexEntries(text);
    if (entries.isEmpty()) {
        out.errors.append({0, QStringLiteral("references_unknown_format")});
        return out;
    }
    // Plain BibTeX is reported as biblatex as well, in line with the reader parseBatch asks pandoc
    // for.
    out.format = ReferenceFormat::biblatex;
    QString definitions;
    QList<BibEntry> batch;
    QHash<int, QStringList> files;
    int n = 0;
    for (const QString &entry : entries) {
        if (isDefinition(entry)) {
            definitions += entry + u'\n';
            continue;
        }
        // Definitions are not counted: in a file with @string, @book and @article, the book is 1
        // and the article 2.
        ++n;
        batch.append({n, entry});
        if (const QString field = fieldOf(entry, QStringLiteral("file")); !field.isEmpty())
            files.insert(n, bibtexFilePaths(field));
    }
    QList<std::pair<int, Json>> items;
    parseBatch(batch, definitions, tools, QDeadlineTimer(tools.timeoutMs), items, out.errors);
    std::sort(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::sort(out.errors.begin(), out.errors.end());
    // The number joins an item to its file paths; an entry without a file field gets an empty
    // list.
    for (auto &[number, csl] : items)
        out.items.append(ParsedReference{std::move(csl), files.value(number)});
    return out;
}

} // namespace velmo::server
