#include "conversion/pdf_converter.h"

#include "conversion/bibliographic_record.h"
#include "conversion/citations.h"
#include "conversion/code.h"
#include "conversion/equations.h"
#include "conversion/contents.h"
#include "conversion/figures.h"
#include "conversion/footnotes.h"
#include "conversion/furniture.h"
#include "conversion/headings.h"
#include "conversion/page_reading.h"
#include "conversion/page_text.h"
#include "conversion/paragraphs.h"
#include "conversion/references.h"
#include "conversion/tables.h"
#include "storage/disk_files.h"
#include "storage/storage.h"

#include <QDir>
#include <QThread>
#include <QtConcurrent>

#include <poppler-qt6.h>

#include <algorithm>
#include <atomic>

// The converter runs its stages in order: the pages are read (lines, and figures cut where a page
// has room for one) by several threads, page furniture leaves, lines become blocks, headings get
// their levels, and the record is gathered from the metadata and the first pages.

namespace velmo::server {

using namespace conversion;

ConversionOutput convertPdf(const QString &pdfPath, const ConversionOptions &options)
{
    ConversionOutput out;
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdfPath);
    if (!doc || doc->isLocked() || doc->numPages() < 1) {
        out.error = QStringLiteral("pdf_read_failed");
        return out;
    }
    const int pageCount = doc->numPages();
    if (options.maxPages > 0 && pageCount > options.maxPages) {
        out.error = QStringLiteral("pdf_too_many_pages");
        return out;
    }

    // 1. Lines of every page, with the figures of the pages that have room for one, while another
    // thread renders the cover. Several threads read the pages, this one too, each taking the next
    // page left: cutting figures costs far more than reading text, and figures come in runs of
    // pages (a section of examples), so pages handed out as they are done keep the threads even.
    QFuture<QByteArray> cover;
    if (options.cover)
        cover = QtConcurrent::run(coverOf, pdfPath, options.coverWidth, options.maxCoverPixels);
    constexpr int pagesPerReader = 2;
    const int readers = std::clamp(std::min(QThread::idealThreadCount(), pageCount / pagesPerReader), 1, 4);
    std::atomic<int> nextPage{0};
    QList<QFuture<PagesRead>> others;
    for (int r = 1; r < readers; ++r)
        others.append(QtConcurrent::run(readPagesOf, pdfPath, &nextPage, pageCount, options.figures));
    QList<PagesRead> read{readPagesOf(pdfPath, &nextPage, pageCount, options.figures)};
    for (QFuture<PagesRead> &future : others)
        read.append(future.result());
    QList<QList<Line>> pages(pageCount);
    QList<CutFigure> figuresCut;
    QList<CutFigure> equationsCut;
    for (PagesRead &share : read) {
        for (auto &[page, lines] : share.lines)
            pages[page] = std::move(lines);
        figuresCut.append(std::move(share.figures));
        equationsCut.append(std::move(share.equations));
    }
    // Figures are numbered in page order.
    auto byPage = [](const CutFigure &a, const CutFigure &b) { return a.pageIndex < b.pageIndex; };
    std::stable_sort(figuresCut.begin(), figuresCut.end(), byPage);
    std::stable_sort(equationsCut.begin(), equationsCut.end(), byPage);
    qsizetype wordCount = 0;
    for (const QList<Line> &lines : std::as_const(pages))
        wordCount += lines.size();
    if (wordCount == 0) {
        out.error = QStringLiteral("pdf_no_selectable_text");
        return out;
    }

    // Page 1 as printed, for the record: a journal may repeat the title as the running head of
    // odd pages, which takes it from the text below.
    const QList<Line> firstPage = pages.isEmpty() ? QList<Line>() : pages[0];

    // 2. Running heads and page numbers; the contents, which repeat the headings.
    removePageFurniture(pages);
    removeContents(pages);

    // 3. The figures found.
    QList<QList<Figure>> figures(pageCount);
    int figureNumber = 0;
    for (const CutFigure &cut : std::as_const(figuresCut)) {
        const QString name = QStringLiteral("p%1-fig%2.png").arg(cut.pageIndex + 1).arg(++figureNumber);
        figures[cut.pageIndex].append(Figure{cut.box, cut.pageIndex + 1, name});
        out.assets.append({name, cut.png});
    }
    QList<QList<Figure>> equations(pageCount);
    int equationNumber = 0;
    for (const CutFigure &cut : std::as_const(equationsCut)) {
        const QString name = QStringLiteral("p%1-eq%2.png").arg(cut.pageIndex + 1).arg(++equationNumber);
        equations[cut.pageIndex].append(Figure{cut.box, cut.pageIndex + 1, name, QStringLiteral("equation"), {}});
        out.assets.append({name, cut.png});
    }

    // Text inside a figure (its labels) leaves the reading flow for the figure block's text, where
    // search still finds it; running text is never a figure's. A table's cells and a formula's
    // symbols leave the flow too: their picture stands for them.
    markFigureText(pages, figures);
    markEquationText(pages, equations);
    markTableText(pages, figures);
    for (qsizetype p = 0; p < pageCount; ++p) {
        figures[p].append(equations[p]);
        std::sort(figures[p].begin(), figures[p].end(),
            [](const Figure &a, const Figure &b) { return a.box.top() < b.box.top(); });
    }

    // 4. Headings, judged against the body's size; code and footnotes.
    const double bodySize = bodySizeOf(pages);
    markHeadings(pages, bodySize);
    markCode(pages, bodySize);
    markFootnotes(pages, bodySize);

    // The reference list's entries.
    markReferences(pages);

    // 5. Blocks, heading levels, tables.
    QList<Block> blocks = assembleBlocks(pages, figures);
    const HeadingLevels headingLevels(blocks);
    markTables(blocks);

    // The entries read into records, and the citations that name them.
    const QList<Reference> references = collectReferences(blocks);
    const QHash<qsizetype, QList<CitationLink>> citations = linkCitations(blocks, references);

    // 6. Bibliographic record from the metadata and the first pages.
    QString firstPagesText;
    for (int p = 0; p < std::min(2, pageCount); ++p)
        for (const Line &l : std::as_const(pages[p]))
            firstPagesText += l.text + u'\n';
    Biblio biblio = gatherBiblio(*doc, blocks, firstPagesText, firstPage);
    out.csl = biblio.csl;
    out.cslIncomplete = !out.csl.contains("author") || out.csl["author"].empty() || !out.csl.contains("issued");
    out.title = biblio.title;
    out.journal = biblio.journal;
    out.publisher = biblio.publisher;
    out.topics = biblio.topics;

    // 7. The content object.
    Json list = Json::array();
    qint64 total = 0;
    qint64 index = 0;
    for (const Block &b : std::as_const(blocks)) {
        const qint64 weight = b.image ? mediaBlockWeight : qint64(b.text.size());
        total += weight;
        Json block = Json::object();
        block["index"] = index++;
        block["type"] = json::toStd(b.type);
        // A figure's labels, a table's cells and a formula's symbols ride along with their picture, for search.
        block["text"] = b.image && b.text.isEmpty() ? Json(nullptr) : Json(json::toStd(b.text));
        block["image"] = b.image ? Json(json::toStd(*b.image)) : Json(nullptr);
        if (b.type == QLatin1String("heading"))
            block["level"] = headingLevels.levelOf(b);
        else
            block["level"] = nullptr;
        if (!b.marker.isEmpty())
            block["marker"] = json::toStd(b.marker);
        block["page"] = b.page;
        block["weight"] = weight;
        if (const auto links = citations.constFind(index - 1); links != citations.cend())
            block["links"] = linksJson(*links);
        list.push_back(std::move(block));
    }
    out.content = Json::object();
    out.content["title"] = out.title ? Json(json::toStd(*out.title)) : Json(nullptr);
    out.content["total_weight"] = total;
    out.content["blocks"] = std::move(list);
    if (!references.isEmpty())
        out.content["references"] = referencesJson(references);

    // 8. The cover.
    out.cover = cover.isValid() ? cover.result() : QByteArray();
    return out;
}

void writeConversion(const ConversionOutput &output, const QString &dir)
{
    if (!output.assets.isEmpty()) {
        const QString assets = dir + QStringLiteral("/assets");
        if (!QDir().mkpath(assets))
            throw StorageError("cannot create " + assets.toStdString());
        for (const auto &[name, bytes] : output.assets)
            writeFileFlushed(assets + u'/' + name, bytes);
    }
    if (!output.cover.isEmpty())
        writeFileFlushed(dir + QStringLiteral("/cover.jpg"), output.cover);
    writeFileFlushed(dir + QStringLiteral("/content.json"), json::dump(output.content));
}

} // namespace velmo::server
