/*
 * Turns a work's quotes and references into a finished document by running external tools.
 * cleanCslItem reduces a loosely shaped record to plain CSL values, and pandocDocument builds
 * pandoc's JSON tree from the quotes, whose citations point at those references by id.
 * renderExport writes tree, style and references into a temporary folder, runs pandoc with
 * citeproc, and for PDF passes the resulting HTML to WeasyPrint. One deadline spans all the tool
 * runs of an export, and the pandoc version cache is the one state that exports share.
 */
#include "export/work_export.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace velmo::server {

namespace {

using namespace std::string_view_literals;

// Members listed here go through cleanNames in cleanCslItem. A name variable missing from the list
// would be treated as a scalar, and its array of names dropped.
constexpr std::array nameVariables = {"author"sv, "editor"sv, "translator"sv, "container-author"sv,
    "collection-editor"sv, "composer"sv, "director"sv, "editorial-director"sv, "illustrator"sv, "interviewer"sv,
    "original-author"sv, "recipient"sv, "reviewed-author"sv};
constexpr std::array dateVariables
    = {"issued"sv, "accessed"sv, "event-date"sv, "original-date"sv, "submitted"sv, "available-date"sv};
// The only parts cleanName copies; other members of a name object are left out.
constexpr std::array nameParts
    = {"family"sv, "given"sv, "literal"sv, "suffix"sv, "dropping-particle"sv, "non-dropping-particle"sv};
// A record's type outside this list is exported as "article-journal", so a newly supported CSL
// type has to be added here to take effect.
constexpr std::array itemTypes = {"article"sv, "article-journal"sv, "article-magazine"sv, "article-newspaper"sv,
    "bill"sv, "book"sv, "broadcast"sv, "chapter"sv, "classic"sv, "collection"sv, "dataset"sv, "document"sv, "entry"sv,
    "entry-dictionary"sv, "entry-encyclopedia"sv, "event"sv, "figure"sv, "graphic"sv, "hearing"sv, "interview"sv,
    "legal_case"sv, "legislation"sv, "manuscript"sv, "map"sv, "motion_picture"sv, "musical_score"sv, "pamphlet"sv,
    "paper-conference"sv, "patent"sv, "performance"sv, "periodical"sv, "personal_communication"sv, "post"sv,
    "post-weblog"sv, "regulation"sv, "report"sv, "review"sv, "review-book"sv, "software"sv, "song"sv, "speech"sv,
    "standard"sv, "thesis"sv, "treaty"sv, "webpage"sv};

template <std::size_t N> bool contains(const std::array<std::string_view, N> &list, std::string_view value)
{
    for (std::string_view entry : list)
        if (entry == value)
            return true;
    return false;
}

// Text without control characters (line feeds and tabs become spaces), trimmed.
std::string cleanText(const std::string &utf8)
{
    QString text = json::toQString(utf8);
    QString out;
    out.reserve(text.size());
    for (const QChar c : std::as_const(text)) {
        // This test has to come first: line feeds, tabs and carriage returns are control
        // characters themselves and would otherwise vanish, joining the words around them. "a\tb"
        // becomes "a b".
        if (c == u'\n' || c == u'\t' || c == u'\r')
            out += u' ';
        else if (c.category() != QChar::Other_Control)
            out += c;
    }
    return json::toStd(out.trimmed());
}

// A scalar as text: strings cleaned, whole numbers without a fraction, anything else none.
std::optional<std::string> scalarText(const Json &value)
{
    if (value.is_string()) {
        std::string text = cleanText(value.get<std::string>());
        return text.empty() ? std::nullopt : std::optional(text);
    }
    if (value.is_number_integer() || value.is_number_unsigned())
        return value.dump();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d))
            return std::nullopt;
        // Prints 12.0 as "12" where the JSON form could read "12.0". Below 1e15 a double still
        // holds whole numbers exactly and the cast to qint64 is in range; larger values keep their
        // JSON form.
        if (d == std::floor(d) && std::abs(d) < 1e15)
            return std::to_string(qint64(d));
        return value.dump();
    }
    return std::nullopt;
}

std::optional<Json> cleanName(const Json &name)
{
    // A bare text is taken as a whole name and not split into parts: "Editorial Board" becomes
    // {"literal": "Editorial Board"}, which a style prints as it stands.
    if (name.is_string()) {
        std::string literal = cleanText(name.get<std::string>());
        return literal.empty() ? std::nullopt : std::optional<Json>(Json{{"literal", literal}});
    }
    if (!name.is_object())
        return std::nullopt;
    Json out = Json::object();
    for (std::string_view part : nameParts)
        if (const Json *value = json::member(name, part))
            if (std::optional<std::string> text = scalarText(*value))
                out[std::string(part)] = *text;
    // A given name alone is not a name a style can sort or print.
    if (!out.contains("family") && !out.contains("literal"))
        return std::nullopt;
    return out;
}

// Gives a list in either case: a single name outside an array becomes a list of one. Unusable
// names are skipped one by one, and a list left empty counts as no value, so the variable is
// omitted from the item.
std::optional<Json> cleanNames(const Json &value)
{
    Json out = Json::array();
    if (value.is_array()) {
        for (const Json &name : value)
            if (std::optional<Json> clean = cleanName(name))
                out.push_back(std::move(*clean));
    } else if (std::optional<Json> clean = cleanName(value)) {
        out.push_back(std::move(*clean));
    }
    return out.empty() ? std::nullopt : std::optional(out);
}

// A whole number from a JSON number or a text of digits.
std::optional<qint64> wholeNumber(const Json &value)
{
    if (json::isInteger(value))
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 2021.0 counts as 2021 and 2021.5 as no number. The limit keeps the cast to qint64 within
        // range.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e9)
            return qint64(d);
        return std::nullopt;
    }
    if (value.is_string()) {
        bool ok = false;
        // The whole trimmed text must be a decimal number: "05" gives 5, "5th" gives none.
        const qint64 n = json::toQString(value.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? std::optional(n) : std::nullopt;
    }
    return std::nullopt;
}

// One list of date parts: a year (-9999..9999), then a month (1..12), then a day (1..31); parts
// after the first invalid one are dropped.
std::optional<Json> cleanDateParts(const Json &parts)
{
    if (!parts.is_array())
        return std::nullopt;
    // Bounds by position (year, month, day); the loop's limit of three parts keeps the index
    // inside both arrays.
    static constexpr qint64 low[] = {-9999, 1, 1};
    static constexpr qint64 high[] = {9999, 12, 31};
    Json out = Json::array();
    for (std::size_t i = 0; i < parts.size() && i < 3; ++i) {
        const std::optional<qint64> n = wholeNumber(parts[i]);
        // There is no year 0 in a CSL date. Stopping, rather than skipping, keeps each part in its
        // position: [2021, 13, 5] gives [2021], where skipping the 13 would turn the day into a
        // month.
        if (!n || *n < low[i] || *n > high[i] || (i == 0 && *n == 0))
            break;
        out.push_back(*n);
    }
    return out.empty() ? std::nullopt : std::optional(out);
}

// Accepts the shapes a date comes in (a year as a number, a text, a CSL date object) and returns
// either "date-parts" or "literal", or none when nothing usable is left.
std::optional<Json> cleanDate(const Json &value)
{
    if (value.is_number()) {
        const std::optional<qint64> year = wholeNumber(value);
        std::optional<Json> parts = year ? cleanDateParts(Json::array({*year})) : std::nullopt;
        if (!parts)
            return std::nullopt;
        return Json{{"date-parts", Json::array({std::move(*parts)})}};
    }
    if (value.is_string()) {
        // "2021", "2021-05-03", "May 2021": a leading year makes the date; other text is kept literal.
        const QString text = json::toQString(value.get<std::string>()).trimmed();
        static const QRegularExpression iso(QStringLiteral("^(\\d{4})(?:-(\\d{1,2}))?(?:-(\\d{1,2}))?$"));
        const QRegularExpressionMatch m = iso.match(text);
        if (m.hasMatch()) {
            Json parts = Json::array();
            // Stops at the first group that did not match: "2021-05" gives [2021, 5]. The range
            // check follows, so "2021-13" is reduced to the year, and "0000", which leaves no
            // valid part, falls through to the literal text below.
            for (int i = 1; i <= 3 && m.hasCaptured(i); ++i)
                parts.push_back(m.captured(i).toLongLong());
            if (std::optional<Json> clean = cleanDateParts(parts))
                return Json{{"date-parts", Json::array({std::move(*clean)})}};
        }
        std::string literal = cleanText(value.get<std::string>());
        return literal.empty() ? std::nullopt : std::optional<Json>(Json{{"literal", literal}});
    }
    if (!value.is_object())
        return std::nullopt;
    if (const Json *parts = json::member(value, "date-parts"); parts && parts->is_array()) {
        Json lists = Json::array();
        for (const Json &list : *parts) {
            // Counts the accepted lists only, so an unreadable one between two good ones does not
            // use up an end of the range.
            if (lists.size() == 2)
                break; // a range has two ends
            if (std::optional<Json> clean = cleanDateParts(list))
                lists.push_back(std::move(*clean));
        }
        if (!lists.empty())
            return Json{{"date-parts", std::move(lists)}};
    }
    // Reached when the object has no usable date parts. The text goes back through the string
    // branch above, so {"raw": "2021-05"} still yields date parts; that branch never calls
    // cleanDate again, so the recursion is one level deep. "literal" is tried before "raw", and a
    // blank one is passed over.
    for (const char *key : {"literal", "raw"})
        if (const Json *text = json::member(value, key))
            if (std::optional<std::string> clean = scalarText(*text))
                return cleanDate(Json(*clean));
    return std::nullopt;
}

// pandoc's inline elements for a text: words as Str, runs of spaces as Space, line breaks kept.
Json inlines(const QString &text)
{
    Json out = Json::array();
    QString word;
    bool pendingSpace = false;
    bool pendingBreak = false;
    // Writes the separator owed before a word and then the word. Separators wait until a word
    // follows, so none is written at the start or end of the text, and a run gives just one. A
    // break outranks a space: "one \n two" becomes Str, LineBreak, Str.
    auto flushWord = [&] {
        if (word.isEmpty())
            return;
        if (!out.empty()) {
            if (pendingBreak)
                out.push_back(Json{{"t", "LineBreak"}});
            else if (pendingSpace)
                out.push_back(Json{{"t", "Space"}});
        }
        out.push_back(Json{{"t", "Str"}, {"c", json::toStd(word)}});
        word.clear();
        pendingSpace = pendingBreak = false;
    };
    for (const QChar c : text) {
        if (c == u'\n') {
            flushWord();
            pendingBreak = true;
        } else if (c.isSpace()) {
            flushWord();
            pendingSpace = true;
        } else if (c.category() != QChar::Other_Control) {
            // The text enters the tree as plain data, so pandoc does not read markup in it: a
            // quote containing *x* is printed with its asterisks.
            word += c;
        }
    }
    flushWord();
    return out;
}

Json para(Json content)
{
    return Json{{"t", "Para"}, {"c", std::move(content)}};
}

// The class is what the rules of printStylesheet select on (.excerpt, .comment, .empty); renaming
// one means changing both places. The array before the blocks is pandoc's attribute triple: id,
// classes, key-value pairs.
Json div(const char *cssClass, Json blocks)
{
    return Json{{"t", "Div"},
        {"c", Json::array({Json::array({"", Json::array({cssClass}), Json::array()}), std::move(blocks)})}};
}

// A citation of the record, with the page as its locator (", p. 349", which citeproc reads as one).
Json citation(const QString &refId, std::optional<int> page)
{
    const std::string id = json::toStd(refId);
    Json suffix = Json::array();
    if (page)
        suffix = Json::array({Json{{"t", "Str"}, {"c", ","}}, Json{{"t", "Space"}}, Json{{"t", "Str"}, {"c", "p."}},
            Json{{"t", "Space"}}, Json{{"t", "Str"}, {"c", std::to_string(*page)}}});
    Json cite = Json{{"citationId", id}, {"citationPrefix", Json::array()}, {"citationSuffix", std::move(suffix)},
        {"citationMode", Json{{"t", "NormalCitation"}}}, {"citationNoteNum", 0}, {"citationHash", 0}};
    // The second element is the citation's visible text, "[@ref1]" for the first reference;
    // citeproc replaces it with the formatted citation.
    return Json{{"t", "Cite"},
        {"c",
            Json::array({Json::array({std::move(cite)}), Json::array({Json{{"t", "Str"}, {"c", "[@" + id + "]"}}})})}};
}

// The few words of the document that are not data, in the language of its style.
struct DocumentWords
{
    // These are UTF-8 bytes, so they are read with QString::fromUtf8; a Latin-1 reading would
    // garble the accents of the Portuguese words.
    const char *references;
    const char *comment;
    const char *noExcerpts;
};

DocumentWords wordsFor(CitationStyle style)
{
    if (style == CitationStyle::abnt)
        return {"Referências", "Comentário:", "Este trabalho ainda não tem trechos."};
    return {"References", "Comment:", "This project has no excerpts yet."};
}

// timedOut decides between the "export_timeout" and "export_failed" codes of renderExport. The log
// is empty after a successful run.
struct ToolRun
{
    bool ok = false;
    bool timedOut = false;
    QString log;
};

// Runs one program to its end, or to the deadline, in the given folder, blocking the calling
// thread. The arguments go to the program as a list with no shell between, so spaces or quotes in
// them need no escaping.
ToolRun runTool(
    const QString &program, const QStringList &arguments, const QString &dir, const QDeadlineTimer &deadline)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    // A tool that tries to read standard input gets the end of file at once instead of waiting
    // until the deadline.
    process.setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Makes the tools treat text as UTF-8 whatever locale the server was started in.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // QProcess takes a negative time as waiting without end, hence the lower limits here and on
    // the wait below.
    if (!process.waitForStarted(int(std::max<qint64>(1, deadline.remainingTime()))))
        return {
            false, deadline.hasExpired(), QStringLiteral("%1 did not start: %2").arg(program, process.errorString())};
    if (!process.waitForFinished(int(std::max<qint64>(0, deadline.remainingTime())))) {
        // The second wait collects the killed process before the QProcess goes out of scope.
        process.kill();
        process.waitForFinished(5000);
        return {false, true, QStringLiteral("%1 ran out of time").arg(program)};
    }
    // Keeps the end of the error output, 4000 characters at most, where a tool's final message
    // stands.
    const QString log = QString::fromUtf8(process.readAllStandardError()).right(4000);
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // The log is filled in last, because a "%1" in the tool's own output would otherwise be taken
    // as a place for the next argument.
    return {
        ok, false, ok ? QString() : QStringLiteral("%1 failed (%2): %3").arg(program).arg(process.exitCode()).arg(log)};
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile puts the file in place only on commit, so a failed or short write returns false
    // and leaves no partial file for a tool to read.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The style with its CSL locale placed inside it, so that citeproc formats with the locale of the
// CSL locales package rather than with the copy it carries.
QByteArray styleWithLocale(const ExportTools &tools, CitationStyle style)
{
    // An empty result means the style could not be read, which renderExport reports as a failed
    // export. A missing or unusable locale is no error: the style is returned unchanged and
    // citeproc falls back on its own copy.
    QFile styleFile(tools.stylesDir + u'/' + cslStyleFile(style));
    if (!styleFile.open(QIODevice::ReadOnly))
        return {};
    QByteArray xml = styleFile.readAll();
    QFile localeFile(tools.localesDir + QStringLiteral("/locales-") + cslLocale(style) + QStringLiteral(".xml"));
    if (!localeFile.open(QIODevice::ReadOnly))
        return xml;
    const QByteArray locale = localeFile.readAll();
    const qsizetype start = locale.indexOf("<locale");
    const qsizetype infoEnd = xml.indexOf("</info>");
    if (start < 0 || infoEnd < 0)
        return xml;
    // Copies from "<locale" onwards, because an XML declaration is allowed only at the start of a
    // document. The place after the style's info element is found by skipping the 7 characters of
    // "</info>"; sizeof counts the terminating zero too, hence the - 1.
    xml.insert(infoEnd + qsizetype(sizeof("</info>") - 1), "\n" + locale.mid(start));
    return xml;
}

// pandoc's AST version, asked once from the installed pandoc.
std::optional<Json> pandocApiVersion(const QString &pandoc, const QString &dir, const QDeadlineTimer &deadline)
{
    // Shared by the export workers and keyed by the program's path or name. The lock is held while
    // pandoc runs, so exports that start together ask once and the others wait for the answer;
    // that wait counts against their own deadlines.
    static QMutex mutex;
    static QHash<QString, QByteArray> known;
    QMutexLocker lock(&mutex);
    if (!known.contains(pandoc)) {
        // Converting an empty Markdown file to JSON makes pandoc print a complete tree, whose
        // "pandoc-api-version" member is the number needed.
        const QString empty = dir + QStringLiteral("/empty.md");
        if (!writeFile(empty, {}))
            return std::nullopt;
        QProcess process;
        process.setWorkingDirectory(dir);
        process.start(pandoc,
            {QStringLiteral("-f"), QStringLiteral("markdown"), QStringLiteral("-t"), QStringLiteral("json"), empty});
        // Covers a program that did not start, one that overran the deadline and one that reported
        // an error. Nothing is stored in these cases, so the next export asks again.
        if (!process.waitForFinished(int(std::max<qint64>(1, deadline.remainingTime()))) || process.exitCode() != 0) {
            process.kill();
            process.waitForFinished(5000);
            return std::nullopt;
        }
        try {
            const Json answer = json::parse(process.readAllStandardOutput());
            const Json *version = json::member(answer, "pandoc-api-version");
            if (!version || !version->is_array())
                return std::nullopt;
            known.insert(pandoc, json::dump(*version));
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }
    // Kept as text and parsed on each call, so every caller gets a value of its own; renderExport
    // moves it into its tree.
    return json::parse(known.value(pandoc));
}

// A pandoc template: the names between dollar signs are filled from the tree's metadata and body.
// The "title" class on the heading sets it apart from the "References" heading, also an h1, for
// the stylesheet.
const char *htmlTemplate = R"(<!DOCTYPE html>
<html lang="$lang$">
<head>
<meta charset="utf-8">
<title>$pagetitle$</title>
</head>
<body>
<h1 class="title">$title$</h1>
$body$
</body>
</html>
)";

// The CSS that WeasyPrint applies to pandoc's HTML. Besides the classes set in pandocDocument it
// styles the csl- classes, which citeproc puts on the bibliography.
QByteArray printStylesheet(const QString &fontDir)
{
    QByteArray faces;
    const struct
    {
        const char *file;
        const char *weight;
        const char *style;
    } literata[]
        = {{"literata-latin-400-normal.woff2", "400", "normal"}, {"literata-latin-400-italic.woff2", "400", "italic"},
            {"literata-latin-700-normal.woff2", "700", "normal"}, {"literata-latin-700-italic.woff2", "700", "italic"}};
    for (const auto &face : literata) {
        const QString path = fontDir + u'/' + QLatin1String(face.file);
        // Missing font files are skipped one by one; text then falls back on the next family in
        // the rules below, such as DejaVu Serif.
        if (fontDir.isEmpty() || !QFile::exists(path))
            continue;
        faces += "@font-face { font-family: 'Literata'; src: url('" + QUrl::fromLocalFile(path).toEncoded()
            + "') format('woff2'); font-weight: " + face.weight + "; font-style: " + face.style + "; }\n";
    }
    return faces + R"(
@page {
  size: A4;
  margin: 25mm 22mm 25mm 22mm;
  @bottom-center { content: counter(page); font-family: 'Inter', sans-serif; font-size: 9pt; color: #6f6a63; }
}
html { font-family: 'Literata', 'DejaVu Serif', serif; font-size: 11pt; line-height: 1.5; color: #1f1c18; }
body { margin: 0; }
h1.title { font-family: 'Inter', 'DejaVu Sans', sans-serif; font-size: 22pt; font-weight: 700; line-height: 1.2;
  margin: 0 0 20pt 0; }
h1 { font-family: 'Inter', 'DejaVu Sans', sans-serif; font-size: 14pt; font-weight: 600; margin: 26pt 0 10pt 0;
  break-after: avoid; }
p { margin: 0; }
.excerpt { margin: 0 0 16pt 0; }
blockquote { margin: 0; padding: 0 0 0 12pt; border-left: 2pt solid #d8d1c6; }
.comment { margin: 6pt 0 0 14pt; font-family: 'Inter', 'DejaVu Sans', sans-serif; font-size: 9.5pt;
  color: #2f5d8a; }
.comment strong { font-weight: 600; }
.empty { color: #6f6a63; font-style: italic; }
div.csl-bib-body { font-size: 10pt; }
div.csl-entry { margin: 0 0 7pt 0; }
div.hanging-indent div.csl-entry { padding-left: 2em; text-indent: -2em; }
div.csl-left-margin { float: left; min-width: 2.4em; }
div.csl-right-inline { margin-left: 2.4em; }
a { color: inherit; text-decoration: none; }
)";
}

} // namespace

// Matches exactly, in lower case: "PDF" or an empty text gives none, which exportWork answers with
// status 400.
std::optional<ExportFormat> exportFormatFromText(const QString &text)
{
    if (text == QLatin1String("docx"))
        return ExportFormat::docx;
    if (text == QLatin1String("pdf"))
        return ExportFormat::pdf;
    return std::nullopt;
}

ExportTools defaultExportTools()
{
    ExportTools tools;
#ifdef VELMO_EXPORT_FONT_DIR
    tools.fontDir = QStringLiteral(VELMO_EXPORT_FONT_DIR);
#endif
    return tools;
}

// A new style needs a case here, and a look at cslLocale and wordsFor, which give English for
// every style but abnt.
QString cslStyleFile(CitationStyle style)
{
    switch (style) {
    case CitationStyle::abnt:
        return QStringLiteral("associacao-brasileira-de-normas-tecnicas.csl");
    case CitationStyle::apa:
        return QStringLiteral("apa.csl");
    case CitationStyle::ieee:
        return QStringLiteral("ieee.csl");
    }
    return {};
}

// Picks the locale file that styleWithLocale inserts and also becomes the document's "lang", so
// the bibliography and the document agree on the language.
QString cslLocale(CitationStyle style)
{
    return style == CitationStyle::abnt ? QStringLiteral("pt-BR") : QStringLiteral("en-US");
}

// Builds a new item from the members it recognises instead of editing the record. The id is the
// caller's, as the citations refer to it and the record's own would not match. Numbers end up as
// text: a volume of 12 becomes "12".
Json cleanCslItem(const Json &record, const QString &id, const QString &fallbackTitle)
{
    Json item = Json::object();
    item["id"] = json::toStd(id);
    std::string type = "article-journal";
    if (const Json *t = record.is_object() ? json::member(record, "type") : nullptr;
        t && t->is_string() && contains(itemTypes, t->get<std::string>()))
        type = t->get<std::string>();
    item["type"] = type;
    if (record.is_object()) {
        for (auto it = record.begin(); it != record.end(); ++it) {
            const std::string &key = it.key();
            if (key == "id" || key == "type" || key.empty() || key.front() == '_')
                continue;
            // Member names are CSL variables: lower-case words joined by "-" or "_", and the
            // identifiers CSL spells in capitals (a record's DOI was dropped from every export).
            static const std::array<std::string_view, 6> capitals{"DOI", "ISBN", "ISSN", "PMCID", "PMID", "URL"};
            if (!std::all_of(
                    key.begin(), key.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-' || c == '_'; })
                && std::find(capitals.begin(), capitals.end(), key) == capitals.end())
                continue;
            // Stays empty for a value that cannot be used, such as an array under a scalar
            // variable, and the member is then omitted. A blank title is omitted in the same way,
            // which lets the fallback below take over.
            std::optional<Json> clean;
            if (contains(nameVariables, key))
                clean = cleanNames(it.value());
            else if (contains(dateVariables, key))
                clean = cleanDate(it.value());
            else if (std::optional<std::string> text = scalarText(it.value()))
                clean = Json(*text);
            if (clean)
                item[key] = std::move(*clean);
        }
    }
    if (!item.contains("title")) {
        const QString title = fallbackTitle.trimmed();
        item["title"] = json::toStd(title.isEmpty() ? QStringLiteral("Sem título") : title);
    }
    return item;
}

// Returns "meta" and "blocks" only; renderExport adds the version that pandoc requires. Each quote
// becomes a Div holding a BlockQuote, in which the quoted text and its citation share one
// paragraph, and after it, if wanted, a Div with the comment.
Json pandocDocument(const ExportInput &input)
{
    const DocumentWords words = wordsFor(input.style);
    Json blocks = Json::array();
    for (const ExportQuote &quote : input.quotes) {
        Json quoted = Json{{"t", "Quoted"}, {"c", Json::array({Json{{"t", "DoubleQuote"}}, inlines(quote.text)})}};
        Json excerpt = Json::array({Json{{"t", "BlockQuote"},
            {"c",
                Json::array({para(Json::array({std::move(quoted), Json{{"t", "Space"}}, citation(quote.refId, quote.page)}))})}}});
        // A comment of spaces alone would print a label with nothing after it, so it counts as
        // none.
        if (input.comments && quote.comment && !quote.comment->trimmed().isEmpty()) {
            Json line = Json::array(
                {Json{{"t", "Strong"}, {"c", inlines(QString::fromUtf8(words.comment))}}, Json{{"t", "Space"}}});
            for (Json &element : inlines(*quote.comment))
                line.push_back(std::move(element));
            excerpt.push_back(div("comment", Json::array({para(std::move(line))})));
        }
        blocks.push_back(div("excerpt", std::move(excerpt)));
    }
    // A work without quotes gets one sentence in place of the quotes, and neither the heading nor
    // the place for references.
    if (input.quotes.isEmpty()) {
        blocks.push_back(div("empty", Json::array({para(inlines(QString::fromUtf8(words.noExcerpts)))})));
    } else {
        blocks.push_back(Json{{"t", "Header"},
            {"c",
                Json::array({1, Json::array({"references", Json::array({"unnumbered"}), Json::array()}),
                    inlines(QString::fromUtf8(words.references))})}});
        // citeproc fills the Div whose id is "refs" with the bibliography, so it must come right
        // after the heading for the list to appear under it.
        blocks.push_back(Json{
            {"t", "Div"}, {"c", Json::array({Json::array({"refs", Json::array(), Json::array()}), Json::array()})}});
    }
    const QString title = input.title.trimmed();
    Json meta = Json::object();
    // A blank name is replaced by a dash so that the title is never empty.
    meta["title"] = Json{{"t", "MetaInlines"}, {"c", inlines(title.isEmpty() ? QStringLiteral("—") : title)}};
    meta["lang"] = Json{{"t", "MetaString"}, {"c", json::toStd(cslLocale(input.style))}};
    return Json{{"meta", std::move(meta)}, {"blocks", std::move(blocks)}};
}

bool exportToolsAvailable(const ExportTools &tools, ExportFormat format)
{
    // A program given with a slash is checked as a file, a bare name is looked up in PATH.
    // WeasyPrint is required for PDF only, so Word exports work without it.
    auto found = [](const QString &program) {
        return program.contains(u'/') ? QFileInfo(program).isExecutable()
                                      : !QStandardPaths::findExecutable(program).isEmpty();
    };
    return found(tools.pandoc) && (format != ExportFormat::pdf || found(tools.weasyprint));
}

// Blocks until the tools are done, so it belongs on a worker thread. Failures come back as an
// error code with a log; the bytes are set only on success.
ExportResult renderExport(const ExportInput &input, ExportFormat format, const ExportTools &tools)
{
    // Started once and passed to each tool: with a limit of 60 seconds, a pandoc that takes 50
    // leaves WeasyPrint 10.
    const QDeadlineTimer deadline(tools.timeoutMs);
    auto failed = [](const QString &log) { return ExportResult{{}, QStringLiteral("export_failed"), log}; };
    // The folder is deleted with everything in it when this function returns, so the finished
    // document is read into memory before that.
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return failed(QStringLiteral("no temporary folder: %1").arg(tmp.errorString()));
    const QString dir = tmp.path();

    std::optional<Json> version = pandocApiVersion(tools.pandoc, dir, deadline);
    if (!version)
        return ExportResult{{}, QString::fromLatin1(deadline.hasExpired() ? "export_timeout" : "export_failed"),
            QStringLiteral("cannot read the AST version of %1").arg(tools.pandoc)};
    Json document = pandocDocument(input);
    Json ast = Json::object();
    ast["pandoc-api-version"] = std::move(*version);
    ast["meta"] = std::move(document["meta"]);
    ast["blocks"] = std::move(document["blocks"]);

    const QByteArray style = styleWithLocale(tools, input.style);
    if (style.isEmpty())
        return failed(QStringLiteral("the CSL style %1 is missing").arg(cslStyleFile(input.style)));
    Json references = Json::array();
    for (const Json &item : input.references)
        references.push_back(item);
    if (!writeFile(dir + QStringLiteral("/document.json"), json::dump(ast))
        || !writeFile(dir + QStringLiteral("/style.csl"), style)
        || !writeFile(dir + QStringLiteral("/references.json"), json::dump(references)))
        return failed(QStringLiteral("cannot write the pandoc input"));

    // No --sandbox: Debian's pandoc 2.17 then cannot read its own docx data files (pandoc issue
    // #8128). The AST built here has no images, links to files or raw parts, so pandoc reads nothing
    // but the files of this folder.
    QStringList arguments = {
        QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("--citeproc"), QStringLiteral("--csl=style.csl")};
    // A work without quotes has no references, and the option is then left out.
    if (!input.references.isEmpty())
        arguments << QStringLiteral("--bibliography=references.json");
    QString output;
    if (format == ExportFormat::docx) {
        output = QStringLiteral("document.docx");
        arguments << QStringLiteral("-t") << QStringLiteral("docx");
    } else {
        if (!writeFile(dir + QStringLiteral("/template.html"), htmlTemplate)
            || !writeFile(dir + QStringLiteral("/print.css"), printStylesheet(tools.fontDir)))
            return failed(QStringLiteral("cannot write the print template"));
        output = QStringLiteral("document.html");
        arguments << QStringLiteral("-t") << QStringLiteral("html5") << QStringLiteral("-s")
                  << QStringLiteral("--template=template.html");
    }
    // The names are relative because runTool starts the program inside the temporary folder.
    arguments << QStringLiteral("-o") << output << QStringLiteral("document.json");
    ToolRun run = runTool(tools.pandoc, arguments, dir, deadline);
    // PDF takes a second step, run only if the first succeeded. It replaces both the run and the
    // output name, so the checks below judge whichever tool ran last.
    if (run.ok && format == ExportFormat::pdf) {
        output = QStringLiteral("document.pdf");
        run = runTool(tools.weasyprint,
            {QStringLiteral("--quiet"), QStringLiteral("-s"), QStringLiteral("print.css"),
                QStringLiteral("document.html"), output},
            dir, deadline);
    }
    if (!run.ok)
        return ExportResult{{}, QString::fromLatin1(run.timedOut ? "export_timeout" : "export_failed"), run.log};
    QFile result(dir + u'/' + output);
    if (!result.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("%1 wrote no document").arg(tools.pandoc));
    return ExportResult{result.readAll(), std::nullopt, {}};
}

} // namespace velmo::server
