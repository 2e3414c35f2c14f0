// The conversion quality report over the corpus of real papers (tools/corpus/fetch.sh): per paper,
// how much of pdftotext's text the converter keeps (words) and in what order (word pairs), the
// headings found against the paper's real section headings, the bibliographic record against the
// truth recorded by hand (tools/corpus/truth.json), and the time of both, wall and processor; then
// the structure: headings' recall, precision and levels, broken paragraph joints, control
// characters, furniture, fragments, equations, code and footnotes against the truth derived from
// the paper's source, and word order against that source (tools/corpus/README.md defines each).
//
//   velmo-corpus-report [--papers DIR] [--truth FILE] [--runs N] [--only NAME] [--dump NAME]
//                       [--outline NAME] [--explain NAME] [--links NAME] [--no-figures] [--no-cover]
//
// --links prints one paper's reference entries (their records) and each citation linked to them.
// --explain prints the blocks that one paper's broken joints, furniture and fragments count.
// --dump prints one paper's blocks (type, level, page, text); --outline its PDF bookmarks, a
// starting point for recording the headings by hand.

#include "corpus_metrics.h"
#include "data/json.h"
#include "conversion/pdf_converter.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>

#include <poppler-qt6.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace velmo;
using corpus::folded;
using corpus::recall;
using corpus::words;

namespace {

// Adds user and system time and gives milliseconds: 1 s 200000 µs of user time with 0 s 50000 µs
// of system time makes 1000 + 250 = 1250. The figure is a running total, so callers subtract an
// earlier reading. RUSAGE_SELF sums the threads of this process; RUSAGE_CHILDREN holds just the
// children that have ended and been waited for.
double cpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Neighbouring words joined by a space: "a", "b", "c" give "a b" and "b c". A word from words()
// holds no space, so two different pairs cannot look alike. Fewer than two words give an empty
// list.
QStringList pairs(const QStringList &w)
{
    QStringList out;
    for (qsizetype i = 0; i + 1 < w.size(); ++i)
        out.append(w[i] + u' ' + w[i + 1]);
    return out;
}

// An absent key gives an empty list, so a paper without that part of the truth can still be passed
// to the scoring functions. The contains() test must come first, as [] on a const Json needs the
// key to exist.
QStringList strings(const Json &t, const char *key)
{
    QStringList out;
    if (t.contains(key))
        for (const Json &v : t[key])
            out.append(json::toQString(v.get<std::string>()));
    return out;
}

// The 100.0 keeps the division out of integer arithmetic: 1 of 8 gives "12.5 %". A whole of 0
// prints "-", so nothing to measure does not read as 0 %.
QString share(int part, int whole)
{
    return whole == 0 ? u"-"_qs : QString::number(100.0 * part / whole, 'f', 1) + u" %"_qs;
}

// `known` tells a paper whose truth holds no such items ("0 / 0 / 2") from one that has no derived
// truth ("- / - / 2"). The emitted count needs no truth and is printed in both cases.
QString triple(const corpus::ItemScore &s, bool known)
{
    return known ? QStringLiteral("%1 / %2 / %3").arg(s.truth).arg(s.found).arg(s.emitted)
                 : QStringLiteral("- / - / %1").arg(s.emitted);
}

// Sums over the corpus of the structure measures.
struct Structure
{
    corpus::HeadingScore headings;
    // Found headings of those papers whose truth records levels. It is the divisor for levelsAgree
    // in the totals; headings.found would be too large, as it also counts papers without levels.
    int levelsCompared = 0;
    int joints = 0, control = 0, furniture = 0, fragments = 0;
    corpus::ItemScore equations, code, footnotes;
    corpus::OrderScore order;
};

// The fastest of several runs. The fields start above any real time so that the first std::min
// replaces them, which means at least one run must happen before they are printed. The two minima
// are kept apart and may come from different runs.
struct Timed
{
    double wallMs = 1e300;
    double cpuMs = 1e300;
};

// Runs the tool once and returns its text, lowering `time` if this run was faster. The caller
// passes the same Timed for each run of a paper.
QString pdftotext(const QString &tool, const QString &pdf, Timed &time)
{
    QElapsedTimer wall;
    const double cpu0 = cpuMs(RUSAGE_CHILDREN);
    wall.start();
    QProcess p;
    // The "-" sends the text to standard output, where it is read from the process, so no file is
    // written.
    p.start(tool, {pdf, QStringLiteral("-")});
    // Waits without a time limit. The wait must come before the second cpuMs call, because a
    // child's time joins RUSAGE_CHILDREN once it has ended and been collected.
    p.waitForFinished(-1);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    time.wallMs = std::min(time.wallMs, double(wall.nsecsElapsed()) / 1e6);
    time.cpuMs = std::min(time.cpuMs, cpuMs(RUSAGE_CHILDREN) - cpu0);
    return text;
}

// pdftotext keeps a word hyphenated at a line end in two pieces; the converter joins them.
QString joinHyphenated(QString text)
{
    // The second letter must be lower case: "algo-\nrithm" becomes "algorithm", while
    // "Navier-\nStokes" keeps its hyphen. The pattern is static so that it is compiled once.
    static const QRegularExpression hyphen(QStringLiteral("(\\p{L})-\\n(\\p{Ll})"));
    return text.replace(hyphen, QStringLiteral("\\1\\2"));
}

// A null text, or another value that is not a string, reads as empty. The "text" key itself must
// be present, as [] on a const Json does not allow for a missing one.
QString blockText(const Json &b)
{
    return b["text"].is_string() ? json::toQString(b["text"].get<std::string>()) : QString();
}

QString ok(bool yes)
{
    return yes ? QStringLiteral("yes") : QStringLiteral("no");
}

// Walks the bookmarks depth first, so children follow their parent, indented two spaces more. An
// item without children passes on an empty list, which ends the recursion.
void printOutline(const QList<Poppler::OutlineItem> &items, int depth, QTextStream &out)
{
    for (const Poppler::OutlineItem &item : items) {
        out << QString(depth * 2, u' ') << item.name() << '\n';
        printOutline(item.children(), depth + 1, out);
    }
}

} // namespace

// The options outline, explain, links and dump are tried in that order; the first one set prints
// its paper and returns, so the rest of main is the report. The report prints its first table row
// by row while the papers are converted, and holds the rows of the other two tables until that one
// is complete.
int main(int argc, char **argv)
{
    // Must be set before the QGuiApplication is built, since its constructor loads the platform
    // plugin. "offscreen" lets the report run on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addHelpOption();
    const QString home = QDir::homePath() + QStringLiteral("/.cache/velmo-corpus");
    // This folder just supplies the default of --papers; a --papers given on the command line wins
    // over the variable and the home folder.
    const QString cache
        = qEnvironmentVariableIsSet("VELMO_CORPUS_DIR") ? qEnvironmentVariable("VELMO_CORPUS_DIR") : home;
    args.addOption({u"papers"_qs, u"folder of the corpus's PDFs"_qs, u"DIR"_qs, cache + u"/papers"_qs});
    args.addOption(
        {u"truth"_qs, u"headings and records recorded by hand"_qs, u"FILE"_qs, QStringLiteral(VELMO_CORPUS_TRUTH)});
    args.addOption({u"runs"_qs, u"times each paper is converted (the fastest counts)"_qs, u"N"_qs, u"3"_qs});
    args.addOption({u"only"_qs, u"one paper"_qs, u"NAME"_qs});
    args.addOption({u"dump"_qs, u"print the blocks of one paper"_qs, u"NAME"_qs});
    args.addOption({u"outline"_qs, u"print the bookmarks of one paper"_qs, u"NAME"_qs});
    args.addOption({u"explain"_qs, u"print the blocks one paper's broken joints, furniture and fragments count"_qs,
                    u"NAME"_qs});
    args.addOption({u"links"_qs, u"print one paper's reference entries and the citations linked to them"_qs, u"NAME"_qs});
    args.addOption({u"no-figures"_qs, u"convert without looking for figures (where the time goes)"_qs});
    args.addOption({u"no-cover"_qs, u"convert without the cover"_qs});
    // Prints the help or an error and ends the program itself for --help and for unknown options,
    // so the code below sees valid options.
    args.process(app);
    QTextStream out(stdout);
    const QDir papers(args.value(u"papers"_qs));

    if (args.isSet(u"outline"_qs)) {
        // The name is given without ".pdf", as with the other options that take a paper. A
        // document that does not load is null and makes the exit code 1; one without bookmarks
        // prints nothing and gives 0.
        auto doc = Poppler::Document::load(papers.filePath(args.value(u"outline"_qs) + u".pdf"_qs));
        if (doc)
            printOutline(doc->outline(), 0, out);
        return doc ? 0 : 1;
    }
    if (args.isSet(u"explain"_qs)) {
        // Converted with the default options: --no-figures and --no-cover are read further down
        // and act on the report alone.
        const auto conv = server::convertPdf(papers.filePath(args.value(u"explain"_qs) + u".pdf"_qs));
        const QList<corpus::Block> blocks = corpus::blocksOf(conv.content);
        // `at` holds indices into `blocks`, so the measures must be given this same list.
        // `withNext` adds the start of the following block, since a broken joint can be judged
        // only by seeing both sides.
        const auto show = [&](const char *what, const QList<qsizetype> &at, bool withNext) {
            out << what << ": " << at.size() << '\n';
            for (qsizetype i : at) {
                const auto &b = blocks[i];
                // replace() changes the string in place, so it works on a copy of the text. Line
                // breaks become spaces to keep one block to one line.
                out << "  #" << i << " p" << b.page << ' ' << b.type << ": "
                    << QString(b.text).replace(u'\n', u' ').left(100);
                if (withNext && i + 1 < blocks.size())
                    out << "  |  " << QString(blocks[i + 1].text).replace(u'\n', u' ').left(40);
                out << '\n';
            }
        };
        show("broken joints (the block, then the next one)", corpus::brokenJoints(blocks), true);
        show("furniture", corpus::furnitureBlocks(blocks), false);
        show("fragments", corpus::fragments(blocks), false);
        return 0;
    }
    if (args.isSet(u"links"_qs)) {
        const auto conv = server::convertPdf(papers.filePath(args.value(u"links"_qs) + u".pdf"_qs));
        // Entry id to printed label. It is filled before the blocks are walked, because a link
        // names its entries by id while the output shows labels; "-" stands for an entry without a
        // label.
        QHash<QString, QString> labels;
        if (conv.content.contains("references"))
            for (const Json &r : conv.content["references"]) {
                const QString id = json::toQString(r["id"].get<std::string>());
                labels.insert(id, r["label"].is_string() ? json::toQString(r["label"].get<std::string>()) : u"-"_qs);
                out << id << " [" << labels[id] << "] " << QString::fromStdString(r["csl"].dump()) << '\n';
            }
        for (const Json &b : conv.content["blocks"]) {
            if (!b.contains("links"))
                continue;
            const QString text = blockText(b);
            for (const Json &l : b["links"]) {
                QStringList to;
                for (const Json &id : l["refs"])
                    to << labels.value(json::toQString(id.get<std::string>()));
                // `start` and `end` are positions in the block's text with `end` left out: 10 and
                // 15 give mid(10, 5), five characters.
                out << "#" << b["index"].get<int>() << " \""
                    << text.mid(l["start"].get<qsizetype>(), l["end"].get<qsizetype>() - l["start"].get<qsizetype>())
                    << "\" -> " << to.join(u"; "_qs) << '\n';
            }
        }
        return 0;
    }
    if (args.isSet(u"dump"_qs)) {
        const auto conv = server::convertPdf(papers.filePath(args.value(u"dump"_qs) + u".pdf"_qs));
        // A block with an image prints the image's string in place of its text, and a level that
        // is not a number prints "-".
        for (const Json &b : conv.content["blocks"])
            out << QString::fromStdString(b["type"].get<std::string>()) << ' '
                << (b["level"].is_number() ? QString::number(b["level"].get<int>()) : u"-"_qs) << " p"
                << b["page"].get<int>() << ": "
                << (b["image"].is_string() ? json::toQString(b["image"].get<std::string>()) : blockText(b)) << '\n';
        out << "csl: " << QString::fromStdString(conv.csl.dump()) << '\n';
        return 0;
    }

    // Looked up after the options above have returned, so they work without pdftotext installed.
    const QString tool = QStandardPaths::findExecutable(u"pdftotext"_qs);
    if (tool.isEmpty()) {
        std::fprintf(stderr, "pdftotext is not installed (poppler-utils)\n");
        return 1;
    }
    QFile truthFile(args.value(u"truth"_qs));
    // Stays an empty object when the truth file cannot be opened. The report still runs then, with
    // "-" wherever a measure needs recorded truth.
    Json truth = Json::object();
    if (truthFile.open(QIODevice::ReadOnly))
        truth = json::parse(truthFile.readAll());
    // toInt() gives 0 for text that is no number, so "--runs x" and "--runs 0" both mean one run.
    // The loop below needs at least one, or there would be no result to score and the times would
    // keep their starting values.
    const int runs = std::max(1, args.value(u"runs"_qs).toInt());
    server::ConversionOptions options;
    options.figures = !args.isSet(u"no-figures"_qs);
    options.cover = !args.isSet(u"no-cover"_qs);
    QStringList files = papers.entryList({u"*.pdf"_qs}, QDir::Files, QDir::Name);
    if (args.isSet(u"only"_qs))
        files = {args.value(u"only"_qs) + u".pdf"_qs};
    if (files.isEmpty()) {
        std::fprintf(stderr, "no papers in %s: run tools/corpus/fetch.sh first\n", qPrintable(papers.path()));
        return 1;
    }

    // The cost of starting pdftotext alone, so that its times can be read with or without it.
    Timed start;
    // "-v" makes the tool print its version and quit, so little but the start of the process is
    // measured. The fastest of five is kept. It is printed in the summary and not subtracted from
    // the times or ratios.
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer wall;
        const double cpu0 = cpuMs(RUSAGE_CHILDREN);
        wall.start();
        QProcess p;
        p.start(tool, {u"-v"_qs});
        p.waitForFinished(-1);
        start.wallMs = std::min(start.wallMs, double(wall.nsecsElapsed()) / 1e6);
        start.cpuMs = std::min(start.cpuMs, cpuMs(RUSAGE_CHILDREN) - cpu0);
    }

    out << "| paper | pages | words | word recall | order recall | headings: true / found / emitted | title | authors "
           "| "
           "year | DOI | venue | convert wall / cpu ms | pdftotext wall / cpu ms | wall x | cpu x |\n";
    out << "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    double sumWords = 0, sumOrder = 0, convWall = 0, convCpu = 0, textWall = 0, textCpu = 0;
    // Rows of the second table, kept back because printing them in the loop would break up the
    // first table.
    QStringList structure;
    Structure sum;
    QStringList referenceRows;
    int refPapers = 0, refClose = 0, refTrue = 0, refFound = 0, citeTrue = 0, citeLinked = 0, citeRight = 0;
    corpus::EntryScore fieldSum;
    int fieldPapers = 0;
    int headTrue = 0, headFound = 0, headEmitted = 0, titles = 0, authorsOk = 0, years = 0, dois = 0, recorded = 0;
    int venuesRecorded = 0, venuesOk = 0;
    for (const QString &file : std::as_const(files)) {
        const QString name = file.chopped(4);
        const QString path = papers.filePath(file);
        Timed conv, text;
        server::ConversionOutput result;
        QString reference;
        // Conversion and pdftotext take turns within a run. The conversion is measured with
        // RUSAGE_SELF and the tool with RUSAGE_CHILDREN, so neither's processor time enters the
        // other's. `result` and `reference` are overwritten each time: the last run is scored,
        // while the times are the fastest.
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer wall;
            const double cpu0 = cpuMs(RUSAGE_SELF);
            wall.start();
            result = server::convertPdf(path, options);
            conv.wallMs = std::min(conv.wallMs, double(wall.nsecsElapsed()) / 1e6);
            conv.cpuMs = std::min(conv.cpuMs, cpuMs(RUSAGE_SELF) - cpu0);
            reference = pdftotext(tool, path, text);
        }
        // A failed conversion gets a short row with its error and is absent from the two later
        // tables.
        if (result.error) {
            out << "| " << name << " | conversion failed: " << *result.error << " |\n";
            continue;
        }
        QString converted;
        QStringList headings;
        int pages = 0;
        for (const Json &b : result.content["blocks"]) {
            // The line break keeps the last word of one block from running into the first word of
            // the next, which would lose two words and make a false one.
            converted += blockText(b) + u'\n';
            // The highest page number that holds a block, so trailing pages that gave no blocks
            // are not counted.
            pages = std::max(pages, b["page"].is_number() ? b["page"].get<int>() : 0);
            if (b["type"] == "heading")
                headings.append(folded(blockText(b)));
        }
        // Only the reference needs its line-end hyphens joined; without that, words the converter
        // joined correctly would count as lost.
        const QStringList refWords = words(joinHyphenated(reference));
        const QStringList convWords = words(converted);
        const double wordRecall = recall(refWords, convWords);
        // Word pairs make the order visible. For the reference "a b c d" and the conversion "c d a
        // b", word recall is 4 of 4, but of the pairs "a b", "b c" and "c d" the second is
        // missing, which gives 2 of 3.
        const double orderRecall = recall(pairs(refWords), pairs(convWords));

        // A paper without truth gets an empty object, so the contains() tests below fail and its
        // cells keep "-".
        const Json t = truth.contains(json::toStd(name)) ? truth[json::toStd(name)] : Json::object();
        QString headCell = QString::number(headings.size());
        if (t.contains("headings")) {
            int found = 0;
            // Counts the true headings that equal some heading block once both are folded. An
            // emitted heading is not used up by a match, so a title that the truth lists twice can
            // be found twice through one block.
            for (const Json &h : t["headings"])
                found += headings.contains(folded(json::toQString(h.get<std::string>()))) ? 1 : 0;
            headCell = QStringLiteral("%1 / %2 / %3").arg(t["headings"].size()).arg(found).arg(headings.size());
            headTrue += int(t["headings"].size());
            headFound += found;
            headEmitted += int(headings.size());
        }
        QString titleCell = u"-"_qs, authorCell = u"-"_qs, yearCell = u"-"_qs, doiCell = u"-"_qs, venueCell = u"-"_qs;
        const Json &csl = result.csl;
        // A title marks a record made by hand. Such a record must also hold the keys "authors",
        // "year" and "doi", which are read without a contains() test; year and doi may be null.
        if (t.contains("title")) {
            ++recorded;
            const bool titleOk = csl.contains("title")
                && folded(json::toQString(csl["title"].get<std::string>()))
                    == folded(json::toQString(t["title"].get<std::string>()));
            titleCell = ok(titleOk);
            titles += titleOk;
            QStringList got;
            if (csl.contains("author"))
                for (const Json &a : csl["author"])
                    got.append(folded(json::toQString(a.value("family", a.value("literal", std::string())))));
            int inOrder = 0;
            // Compares position by position, so one missing author shifts those after it: A, B, C
            // in the truth against A, C found scores 1. The size test must stand before the index,
            // as fewer authors may have been found than recorded.
            for (size_t i = 0; i < t["authors"].size(); ++i)
                inOrder += qsizetype(i) < got.size()
                    && got[qsizetype(i)] == folded(json::toQString(t["authors"][i].get<std::string>()));
            const bool authorOk = inOrder == int(t["authors"].size()) && got.size() == qsizetype(t["authors"].size());
            // Authors beyond the recorded number are shown after the score: three right with one
            // too many reads "3/3 +1", and authorOk is false.
            authorCell = QStringLiteral("%1/%2%3")
                             .arg(inOrder)
                             .arg(t["authors"].size())
                             .arg(got.size() > qsizetype(t["authors"].size())
                                     ? QStringLiteral(" +%1").arg(got.size() - qsizetype(t["authors"].size()))
                                     : QString());
            authorsOk += authorOk;
            // CSL nests a date as a list of lists, as in [[2019, 5, 1]], so the first number of
            // the first list is the year. 0 stands for a record without a date and is what the
            // cell then shows.
            const int year = csl.contains("issued") ? csl["issued"]["date-parts"][0][0].get<int>() : 0;
            yearCell
                = t["year"].is_number() ? (year == t["year"].get<int>() ? u"yes"_qs : QString::number(year)) : u"-"_qs;
            years += t["year"].is_number() && year == t["year"].get<int>();
            // DOIs do not depend on case, so both sides are lowered before they are compared.
            const QString doi
                = csl.contains("DOI") ? json::toQString(csl["DOI"].get<std::string>()).toLower() : QString();
            const QString trueDoi
                = t["doi"].is_string() ? json::toQString(t["doi"].get<std::string>()).toLower() : QString();
            // No DOI on either side counts as right ("none, yes"). "missed" means the truth has
            // one and the conversion none; "wrong" covers a different DOI and also one given where
            // the truth records none.
            doiCell = doi == trueDoi ? (trueDoi.isEmpty() ? u"none, yes"_qs : u"yes"_qs)
                                     : (doi.isEmpty() ? u"missed"_qs : u"wrong"_qs);
            dois += doi == trueDoi;
            const QString venue = csl.contains("container-title")
                ? json::toQString(csl["container-title"].get<std::string>())
                : QString();
            venueCell = venue.isEmpty() ? u"-"_qs : venue.left(30);
            if (t.contains("container")) {
                // The venue as recorded: container, volume, issue and pages, each where page 1 prints it.
                ++venuesRecorded;
                bool all = true;
                // Each pair is the key in the truth and its CSL name, which differ for "container"
                // and "pages". A field that is not a string in the truth, or is empty, is not
                // judged, but its key must exist once "container" does.
                for (const auto &[key, cslKey] : {std::pair{"container", "container-title"}, {"volume", "volume"},
                         {"issue", "issue"}, {"pages", "page"}}) {
                    const QString want = t[key].is_string() ? folded(json::toQString(t[key].get<std::string>())) : QString();
                    const QString got = csl.contains(cslKey) && csl[cslKey].is_string()
                        ? folded(json::toQString(csl[cslKey].get<std::string>()))
                        : QString();
                    all = all && (want.isEmpty() || want == got);
                }
                venuesOk += all;
                venueCell = (all ? u"yes: "_qs : u"no: "_qs) + venueCell;
            }
        }
        out << "| " << name << " | " << pages << " | " << refWords.size() << " | "
            << QString::number(wordRecall * 100, 'f', 1) << " % | " << QString::number(orderRecall * 100, 'f', 1)
            << " % | " << headCell << " | " << titleCell << " | " << authorCell << " | " << yearCell << " | " << doiCell
            << " | " << venueCell << " | " << QString::number(conv.wallMs, 'f', 0) << " / "
            << QString::number(conv.cpuMs, 'f', 0) << " | " << QString::number(text.wallMs, 'f', 0) << " / "
            << QString::number(text.cpuMs, 'f', 0) << " | " << QString::number(conv.wallMs / text.wallMs, 'f', 2)
            << " | " << QString::number(conv.cpuMs / std::max(text.cpuMs, 1.0), 'f', 2) << " |\n";
        const QList<corpus::Block> blocks = corpus::blocksOf(result.content);
        // The "order" key marks a truth derived from the paper's source. Without it the equation,
        // code, footnote and word order cells show no truth, and the paper stays out of those
        // totals.
        const bool derived = t.contains("order");
        const QString title = t.contains("title") && t["title"].is_string()
            ? json::toQString(t["title"].get<std::string>())
            : QString();
        QList<int> levels;
        if (t.contains("levels"))
            for (const Json &l : t["levels"])
                levels.append(l.get<int>());
        const auto hs = corpus::scoreHeadings(blocks, strings(t, "headings"), levels, title);
        // Without recorded levels there is nothing to compare, and 0 turns the cell into "-".
        const int compared = levels.isEmpty() ? 0 : hs.found;
        const auto eq = corpus::scoreEquations(blocks, strings(t, "equations"));
        const auto code = corpus::scoreItems(blocks, u"code"_qs, strings(t, "code"));
        const auto notes = corpus::scoreItems(blocks, u"footnote"_qs, strings(t, "footnotes"));
        const auto order = corpus::scoreOrder(strings(t, "order"), convWords);
        const auto refs = corpus::scoreReferences(result.content);
        // -1 means not recorded, which keeps it apart from a recorded 0: the cell shows "-" for
        // the first and "0" for the second. Both fail the "> 0" tests that guard the totals.
        const int trueRefs = t.contains("references") && t["references"].is_number() ? t["references"].get<int>() : -1;
        const int trueCites = t.contains("citations") && t["citations"].is_number() ? t["citations"].get<int>() : -1;
        // Within 2 % of the true count: for 100 true entries 98 to 102 pass, while for 40 the
        // margin is 0.8, so the count must be exact.
        const bool close = trueRefs > 0 && std::abs(refs.entries - trueRefs) <= std::max(0.02 * trueRefs, 0.0);
        QString fieldCell = u"-"_qs;
        if (t.contains("entries") && t["entries"].is_array() && !t["entries"].empty()) {
            const auto f = corpus::scoreEntries(result.content, t["entries"]);
            fieldSum.truePositives += f.truePositives;
            fieldSum.falsePositives += f.falsePositives;
            fieldSum.falseNegatives += f.falseNegatives;
            ++fieldPapers;
            // F1 from the counts: 80 right, 10 false positives and 20 false negatives give 160 /
            // 190, printed as 0.84. The lower bound of 1 avoids 0 / 0 when nothing could be
            // judged.
            fieldCell = QString::number(2.0 * f.truePositives
                    / std::max(1, 2 * f.truePositives + f.falsePositives + f.falseNegatives), 'f', 2)
                + QStringLiteral(" (%1)").arg(t["entries"].size());
        }
        // arg() fills the lowest place numbers still open, so the calls must follow the order of
        // the columns. The fourth column, "true / linked", is read back from this text after the
        // loop; a change of the layout must be made there too.
        referenceRows << QStringLiteral("| %1 | %2 / %3 | %4 | %5 / %6 | %7 | %8 |\n")
                             .arg(name, trueRefs >= 0 ? QString::number(trueRefs) : u"-"_qs)
                             .arg(refs.entries)
                             .arg(trueRefs > 0 ? (close ? u"yes"_qs : u"no"_qs) : u"-"_qs,
                                  trueCites >= 0 ? QString::number(trueCites) : u"-"_qs)
                             .arg(refs.linkedRefs)
                             .arg(share(refs.rightRefs, refs.linkedRefs), fieldCell);
        if (trueRefs > 0) {
            ++refPapers;
            refClose += close;
            refTrue += trueRefs;
            refFound += refs.entries;
        }
        if (trueCites > 0) {
            citeTrue += trueCites;
            // Capped at the paper's true count, so that surplus links in one paper cannot hide
            // missing ones in another: 120 linked of 100 true adds 100.
            citeLinked += std::min(refs.linkedRefs, trueCites);
        }
        // Added for papers without a recorded citation count as well, since whether a link is
        // right is judged from the content alone. Its divisor is linkedAll, which covers the same
        // papers.
        citeRight += refs.rightRefs;
        const int joints = int(corpus::brokenJoints(blocks).size()), control = corpus::controlCharacters(blocks),
                  furniture = int(corpus::furnitureBlocks(blocks).size()),
                  frags = int(corpus::fragments(blocks).size());
        const bool knowsHeadings = t.contains("headings");
        // Filled from left to right as above. The "%" that share() inserts is followed by a space,
        // so later arg() calls do not take it for a place number.
        structure << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 | %10 | %11 | %12 |\n")
                         .arg(name, knowsHeadings ? share(hs.found, hs.truth) : u"-"_qs,
                              knowsHeadings ? share(hs.found, hs.emitted) : u"-"_qs,
                              compared ? share(hs.levelsAgree, compared) : u"-"_qs)
                         .arg(joints)
                         .arg(control)
                         .arg(furniture)
                         .arg(frags)
                         .arg(triple(eq, derived), triple(code, derived), triple(notes, derived),
                              derived ? QStringLiteral("%1 (%2 of %3)")
                                            .arg(share(order.inOrder, order.compared))
                                            .arg(order.compared)
                                            .arg(order.anchors)
                                      : u"-"_qs);
        if (knowsHeadings) {
            sum.headings.truth += hs.truth;
            sum.headings.found += hs.found;
            sum.headings.emitted += hs.emitted;
            sum.headings.levelsAgree += hs.levelsAgree;
            sum.levelsCompared += compared;
        }
        // These four need no truth, so every converted paper adds to them.
        sum.joints += joints;
        sum.control += control;
        sum.furniture += furniture;
        sum.fragments += frags;
        if (derived) {
            // The pairs hold pointers, so the additions reach the members of `sum` although each
            // pair is copied.
            for (auto [from, to] : {std::pair{&eq, &sum.equations}, {&code, &sum.code}, {&notes, &sum.footnotes}}) {
                to->truth += from->truth;
                to->found += from->found;
                to->emitted += from->emitted;
            }
            sum.order.anchors += order.anchors;
            sum.order.compared += order.compared;
            sum.order.inOrder += order.inOrder;
        }
        // Shows each finished row at once, as the next paper may take a while.
        out.flush();
        // The recalls are added unweighted, so a short paper counts as much as a long one in the
        // mean.
        sumWords += wordRecall;
        sumOrder += orderRecall;
        convWall += conv.wallMs;
        convCpu += conv.cpuMs;
        textWall += text.wallMs;
        textCpu += text.cpuMs;
    }
    const double n = double(files.size());
    out << "\nPapers: " << files.size() << ". Mean word recall " << QString::number(sumWords / n * 100, 'f', 1)
        << " %, mean order recall " << QString::number(sumOrder / n * 100, 'f', 1) << " %.\n";
    out << "Headings (papers with recorded truth): " << headFound << " of " << headTrue << " found, " << headEmitted
        << " emitted.\n";
    out << "Records (" << recorded << " recorded): title " << titles << ", all authors in order " << authorsOk
        << ", year " << years << ", DOI " << dois << "; venue (container, volume, issue, pages) " << venuesOk << " of "
        << venuesRecorded << ".\n";
    out << "Time over the corpus: conversion " << QString::number(convWall, 'f', 0) << " ms wall, "
        << QString::number(convCpu, 'f', 0) << " ms cpu; pdftotext " << QString::number(textWall, 'f', 0)
        << " ms wall, " << QString::number(textCpu, 'f', 0) << " ms cpu (" << QString::number(start.wallMs, 'f', 1)
        << " ms wall, " << QString::number(start.cpuMs, 'f', 1)
        << " ms cpu of that per file is starting the process); ratio " << QString::number(convWall / textWall, 'f', 2)
        << "x wall, " << QString::number(convCpu / textCpu, 'f', 2) << "x cpu.\n";
    out << "\n| paper | heading recall | heading precision | heading levels | broken joints | control chars "
           "| furniture | fragments | equations: true / whole / emitted | code: true / found / emitted "
           "| footnotes: true / found / emitted | word order (anchors compared of source's) |\n";
    out << "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const QString &row : std::as_const(structure))
        out << row;
    // Unlike the mean word recall, these shares are taken from summed counts, so a paper with many
    // headings weighs more than one with few.
    out << "\nHeadings: recall " << share(sum.headings.found, sum.headings.truth) << " (" << sum.headings.found
        << " of " << sum.headings.truth << "), precision " << share(sum.headings.found, sum.headings.emitted) << " ("
        << sum.headings.emitted << " emitted), levels " << share(sum.headings.levelsAgree, sum.levelsCompared)
        << ".\nBroken joints " << sum.joints << ", control characters " << sum.control << ", furniture blocks "
        << sum.furniture << ", fragments " << sum.fragments << ".\nEquations whole " << sum.equations.found
        << " of " << sum.equations.truth << " (" << sum.equations.emitted << " emitted); code chunks "
        << sum.code.found << " of " << sum.code.truth << " (" << sum.code.emitted << " code blocks); footnotes "
        << sum.footnotes.found << " of " << sum.footnotes.truth << " (" << sum.footnotes.emitted
        << " emitted).\nWord order against the source: " << share(sum.order.inOrder, sum.order.compared) << " ("
        << sum.order.compared << " of " << sum.order.anchors << " anchors compared).\n";
    out << "\n| paper | reference entries: true / found | within 2 % | citations: true / linked | links right "
           "| entry field F1 (true entries) |\n";
    out << "|---|---|---|---|---|---|\n";
    int linkedAll = 0;
    for (const QString &row : std::as_const(referenceRows))
        out << row;
    // Takes the linked count back out of the finished row. Splitting "| x | 50 / 49 | yes | 100 /
    // 95 | ..." at the bars gives an empty field 0 and " 100 / 95 " as field 4; the part after the
    // slash is 95. This is the uncapped number, which citeLinked does not hold. A paper's name
    // must not contain a bar, or the fields would shift.
    for (const QString &row : std::as_const(referenceRows))
        linkedAll += row.section(u'|', 4, 4).section(u'/', 1, 1).trimmed().toInt();
    out << "\nReference entries within 2 % of the truth on " << refClose << " of " << refPapers << " papers ("
        << refFound << " found, " << refTrue << " true). Citations linked " << share(citeLinked, citeTrue) << " ("
        << citeLinked << " of " << citeTrue << "), links right " << share(citeRight, linkedAll)
        << ". Entry field F1 (authors, title, year, DOI) on " << fieldPapers << " papers: "
        << QString::number(2.0 * fieldSum.truePositives
                   / std::max(1, 2 * fieldSum.truePositives + fieldSum.falsePositives + fieldSum.falseNegatives),
               'f', 3)
        << ".\n";
    return 0;
}
