/*
 * Answers a request for a work as a PDF or Word file. exportWork checks the request, has
 * exportInput gather the work's live excerpts, references and page numbers, and hands that
 * self-contained input to renderExport on the service's own thread pool; the outcome then becomes
 * the HTTP response. Input and tools travel to the worker by value, so a render touches no member
 * of the service. The helpers at the top build the download's headers and read page numbers from
 * converted content.
 */
#include "http/server_util.h"
#include "export/exports_service.h"

#include <QCoroFuture>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QtConcurrent>

#include <algorithm>

namespace velmo::server {

namespace {

QByteArray contentType(ExportFormat format)
{
    return format == ExportFormat::docx ? "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
                                        : "application/pdf";
}

// attachment; filename="<ASCII form>"; filename*=UTF-8''<the name, percent-encoded>
QByteArray contentDisposition(const QString &name, ExportFormat format)
{
    QString clean = cleanFileName(name, QStringLiteral("export"));
    // A double quote would end the quoted filename early, so it becomes an apostrophe in both
    // forms of the name.
    clean.replace(u'"', u'\'');
    const QString fileName = clean + (format == ExportFormat::docx ? QStringLiteral(".docx") : QStringLiteral(".pdf"));
    QByteArray ascii;
    // Each UTF-16 unit outside printable ASCII becomes one underscore: "São.pdf" is sent as
    // "S_o.pdf", while the starred form carries "S%C3%A3o.pdf" for clients that read it.
    for (const QChar c : fileName)
        ascii += c.unicode() >= 0x20 && c.unicode() < 0x7F ? char(c.unicode()) : '_';
    return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + QUrl::toPercentEncoding(fileName);
}

// The page of each block of a converted article's content, by block index (0: not known).
QList<int> blockPages(const QString &contentFile)
{
    QList<int> pages;
    QFile file(contentFile);
    if (!file.open(QIODevice::ReadOnly))
        return pages;
    // The list must stay aligned with the block indexes that excerpts anchor to, so a block
    // without a whole-number page still adds an entry, 0, rather than being skipped.
    try {
        const Json content = json::parse(file.readAll());
        for (const Json &block : content.at("blocks"))
            pages.append(block.contains("page") && block["page"].is_number_integer() ? block["page"].get<int>() : 0);
    } catch (const std::exception &) {
        return {}; // an unreadable content: the quotes go without their pages
    }
    return pages;
}

} // namespace

ExportsService::ExportsService(ExportTools tools, int threads, Store &store, ArticleFiles &files, QObject *parent)
    : QObject(parent)
    , m_tools(std::move(tools))
    , m_store(store)
    , m_files(files)
{
    // A setting of 0 or less still leaves one thread to run the queued exports.
    m_workers.setMaxThreadCount(std::max(1, threads));
}

ExportsService::~ExportsService()
{
    // Blocks until queued and running renders are done, so closing the service can take as long as
    // their tools still need.
    m_workers.waitForDone();
}

// One pass collects the work and its excerpts together, since either may come first among the
// items. A deleted work gives none, just like an unknown one, and exportWork answers 404 for both.
std::optional<std::pair<ExportInput, QString>> ExportsService::exportInput(
    const QString &userId, const QString &workId, bool comments)
{
    const AnnotationChanges all = m_store.annotationsSince(userId, 0, 0);
    std::optional<Work> work;
    QList<Excerpt> excerpts;
    for (const Json &item : all.items) {
        const std::optional<QString> kind = stringField(item, "kind");
        try {
            if (kind == QLatin1String("work") && stringField(item, "id") == workId) {
                Work w = Work::fromJson(item);
                if (!w.deleted)
                    work = w;
            } else if (kind == QLatin1String("excerpt") && stringField(item, "work_id") == workId) {
                Excerpt e = Excerpt::fromJson(item);
                if (!e.deleted)
                    excerpts.append(std::move(e));
            }
        } catch (const DecodeError &) {
            // Stored records were checked on the way in; one that cannot be read is left out.
        }
    }
    if (!work)
        return std::nullopt;
    // Reading order within each article; articles in the order the work began to quote them.
    QHash<QString, qint64> firstQuoted;
    for (const Excerpt &e : std::as_const(excerpts))
        if (!firstQuoted.contains(e.articleId) || e.createdAt < firstQuoted.value(e.articleId))
            firstQuoted.insert(e.articleId, e.createdAt);
    // Sorts by the article's earliest live quote, then by place in the article. With article A
    // quoted at times 10 and 50 and B at 20, both quotes of A come before B's. The article id
    // comes second so that two articles first quoted at the same moment don't interleave; the
    // excerpt id comes last to make the order repeatable.
    std::sort(excerpts.begin(), excerpts.end(), [&firstQuoted](const Excerpt &a, const Excerpt &b) {
        const qint64 fa = firstQuoted.value(a.articleId);
        const qint64 fb = firstQuoted.value(b.articleId);
        return std::tie(fa, a.articleId, a.anchor.startBlock, a.anchor.startOffset, a.createdAt, a.id)
            < std::tie(fb, b.articleId, b.anchor.startBlock, b.anchor.startOffset, b.createdAt, b.id);
    });

    ExportInput input;
    input.title = work->name;
    input.style = work->style;
    input.comments = comments;
    QHash<QString, QString> refIds; // article id -> reference id
    QHash<QString, QList<int>> pagesOf; // article id -> the page of each block
    for (const Excerpt &excerpt : std::as_const(excerpts)) {
        QString refId = refIds.value(excerpt.articleId);
        if (refId.isEmpty()) {
            // Numbered by first appearance in the sorted quotes: ref1, ref2 and so on. The
            // reference and the page list are built once per article; its later quotes reuse both.
            refId = QStringLiteral("ref%1").arg(refIds.size() + 1);
            refIds.insert(excerpt.articleId, refId);
            Json record;
            QString title;
            if (const std::optional<ArticleRecord> article = m_store.article(userId, excerpt.articleId)) {
                record = article->article.csl.get();
                title = article->article.displayTitle();
                if (article->contentDir)
                    pagesOf.insert(excerpt.articleId,
                        blockPages(m_files.conversionDir(excerpt.articleId, *article->contentDir)
                            + QStringLiteral("/content.json")));
            } else {
                // The source may be no object or lack a "csl" member; the record then stays null,
                // and cleanCslItem still makes an entry with an id, a type and a title.
                const Json &source = excerpt.source.get();
                if (const Json *csl = source.is_object() ? json::member(source, "csl") : nullptr)
                    record = *csl;
                title = stringField(source.is_object() ? source : Json::object(), "title").value_or(QString());
            }
            input.references.append(cleanCslItem(record, refId, title));
        }
        // The page of the excerpt's first block, where the article's content still tells it.
        const QList<int> pages = pagesOf.value(excerpt.articleId);
        // With pages [1, 1, 2], an excerpt starting in block 2 gets page 2; one in block 3, or in
        // a block marked 0, is cited without a page.
        const qint64 block = excerpt.anchor.startBlock;
        std::optional<int> page;
        if (block >= 0 && block < pages.size() && pages[block] > 0)
            page = pages[block];
        input.quotes.append(ExportQuote{excerpt.text, excerpt.comment, refId, page});
    }
    return std::pair{std::move(input), work->name};
}

QCoro::Task<HttpResponse> ExportsService::exportWork(
    const Caller &caller, const QString &workId, const HttpRequest &request)
{
    // Taken before the first suspension: the service can be destroyed while the render runs, and
    // this pointer is then null. No member may be used after the co_await until it has been
    // checked.
    const QPointer<ExportsService> alive(this);
    const std::optional<ExportFormat> format
        = exportFormatFromText(request.query.queryItemValue(QStringLiteral("format"), QUrl::FullyDecoded));
    if (!format)
        co_return HttpResponse::error(400, QStringLiteral("invalid_citation_format"));
    const QString commentsText = request.query.queryItemValue(QStringLiteral("comments"), QUrl::FullyDecoded);
    const bool comments = commentsText == QLatin1String("1") || commentsText == QLatin1String("true");
    std::optional<std::pair<ExportInput, QString>> found = exportInput(caller.userId, workId, comments);
    if (!found)
        co_return HttpResponse::error(404, QStringLiteral("work_not_found"));
    const ExportTools tools = m_tools;
    if (!exportToolsAvailable(tools, *format))
        co_return HttpResponse::error(503, QStringLiteral("export_not_configured"));

    const ExportFormat chosen = *format;
    // Only the first half of the pair is moved away; the work's name in the second half is still
    // needed for the download's file name.
    QFuture<ExportResult> future = QtConcurrent::run(&m_workers,
        [input = std::move(found->first), chosen, tools] { return renderExport(input, chosen, tools); });
    const ExportResult result = co_await future;
    if (!alive)
        co_return HttpResponse::error(503, QStringLiteral("server_stopping"));
    // The tool's log goes to the server's log only; the client gets the short error code, with
    // status 504 for a timeout and 500 for the rest.
    if (result.error) {
        qWarning().noquote() << "velmo-server: export failed:" << *result.error << result.log;
        co_return HttpResponse::error(*result.error == QLatin1String("export_timeout") ? 504 : 500, *result.error);
    }
    HttpResponse response;
    response.status = 200;
    response.contentType = contentType(chosen);
    response.body = result.bytes;
    response.extraHeaders.append({"Content-Disposition", contentDisposition(found->second, chosen)});
    co_return response;
}

} // namespace velmo::server
