// Every route of the server: method, path, who may call it, what its body may be, and the service
// that answers it.

#include "velmo_server.h"

#include "accounts/accounts_service.h"
#include "annotations/annotations_service.h"
#include "articles/articles_service.h"
#include "export/exports_service.h"
#include "oauth/oauth_service.h"
#include "references/references_service.h"
#include "velmo_version.h"

namespace velmo::server {

namespace {

// Being 64-bit, it makes the size products below 64-bit too.
constexpr qint64 kilobyte = 1024;

} // namespace

// Fills m_routes, which admit() consults for each request head: the access level and body rule
// given here are what it enforces before a handler runs. The handlers capture plain pointers to
// the services, so the services must be created before this call and must stay in place as long as
// the routes are used.
void VelmoServer::addRoutes()
{
    AccountsService *accounts = m_accounts.get();
    OAuthService *oauth = m_oauth.get();
    ArticlesService *articles = m_articles.get();
    AnnotationsService *annotations = m_annotations.get();
    ExportsService *exports = m_exports.get();
    ReferencesService *references = m_references.get();
    TranslationService *translations = m_translations.get();
    SearchService *search = m_search.get();
    Store *store = m_store.get();

    const BodyRule small; // 64 KB of JSON
    // 8192 bytes. The rule keeps the JSON requirement, so a body sent with another content type is
    // answered 415 by admit().
    const BodyRule authBody{8 * kilobyte};
    // 1 MB, for a single stored record that may outgrow the small limit.
    const BodyRule record{1024 * kilobyte};
    // 4 MB, for many annotations sent in one request.
    const BodyRule batch{4 * 1024 * kilobyte};
    // Copied from authBody, so the 8 KB limit stays; only the content type check is lifted.
    BodyRule form = authBody; // an OAuth provider's return and the development sign-in page post forms
    form.json = false;
    BodyRule providerReturn = form; // posted from the provider's own site (Apple); its sealed state guards it
    // Makes admit() skip its Origin check, which would otherwise answer 403 to a form posted from
    // the provider's site. The Host check still applies.
    providerReturn.anyOrigin = true;
    // The second value is the error code sent when the body is over the limit, here 2 MB.
    BodyRule avatar{2 * 1024 * kilobyte, QStringLiteral("avatar_too_large")};
    avatar.json = false;
    // Shares its limit with ReferencesService::parse, which checks the file part against the same
    // constant. Changing the constant moves both.
    BodyRule referenceFile{ReferencesService::maxParseBytes, QStringLiteral("file_too_large")}; // .bib, .ris, .json
    referenceFile.json = false;
    // The extra 256 KB leaves room for part headers and boundaries, so a PDF of exactly
    // maxPdfBytes is not refused because of its wrapping.
    BodyRule pdfUpload{m_config.maxPdfBytes + 256 * kilobyte, QStringLiteral("file_too_large")}; // with the multipart framing
    // Has the body written to a file, so a large PDF need not be held in memory.
    pdfUpload.toFile = true;
    pdfUpload.json = false;

    const auto open = Access::open;
    const auto signedIn = Access::signedIn;
    // Leaves Route::concurrent at its default; addReading is the one that sets it.
    auto add = [this](const char *method, const char *pattern, Access access, const BodyRule &body,
                   RouteHandler handler) {
        m_routes.add(Route{method, QString::fromLatin1(pattern), access, body, std::move(handler)});
    };
    // A route whose handler reads only the store and the configuration (Route::concurrent).
    auto addReading = [this](const char *pattern, Access access, RouteHandler handler) {
        // The final `true` is Route::concurrent. Use this only for a GET whose handler changes
        // nothing in its service; a handler that fills a cache or starts work belongs with `add`.
        m_routes.add(Route{"GET", QString::fromLatin1(pattern), access, BodyRule{}, std::move(handler), true});
    };
    // References into the match: coroutines may hold them.
    auto id = [](const RouteCall &c) -> const QString & { return c.params.value(QStringLiteral("id")); };
    // The name looked up must match the one in the pattern's braces, as with `id` above.
    auto provider = [](const RouteCall &c) -> const QString & { return c.params.value(QStringLiteral("provider")); };

    // "features" names what this server offers beyond the first contract; clients use what they know.
    addReading("/health", open, answerAtOnce([](const RouteCall &) {
        return HttpResponse::json(200, Json{{"status", "ok"}, {"version", velmo::velmoVersionText},
            {"features", Json::array({"annotations_batch", "articles_since"})}});
    }));

    // Accounts.
    add("POST", "/auth/register", open, authBody, [accounts](const RouteCall &c) { return accounts->registerAccount(c.request); });
    // Handlers come in two shapes: one that has to wait returns its coroutine task directly, as
    // here, while one that has its HttpResponse ready is wrapped in answerAtOnce, which makes it
    // fit the same handler type.
    add("POST", "/auth/login", open, authBody, [accounts](const RouteCall &c) { return accounts->login(c.request); });
    add("POST", "/auth/refresh", open, authBody,
        answerAtOnce([accounts](const RouteCall &c) { return accounts->refresh(c.request); }));
    // Both methods lead to the same handler: a link opened in a browser arrives as a GET, a client
    // may also POST.
    for (const char *method : {"GET", "POST"})
        add(method, "/auth/verify", open, authBody,
            answerAtOnce([accounts](const RouteCall &c) { return accounts->verifyEmail(c.request); }));
    add("POST", "/auth/forgot", open, authBody,
        answerAtOnce([accounts](const RouteCall &c) { return accounts->forgotPassword(c.request); }));
    add("POST", "/auth/reset", open, authBody, [accounts](const RouteCall &c) { return accounts->resetPassword(c.request); });
    // Since the route is signed-in, admit() has already refused callers without a valid token, so
    // the handler can work from c.caller.
    add("POST", "/auth/logout", signedIn, authBody,
        answerAtOnce([accounts](const RouteCall &c) { return accounts->logout(c.caller); }));
    add("GET", "/me", signedIn, small, answerAtOnce([accounts](const RouteCall &c) { return accounts->me(c.caller); }));
    add("PATCH", "/me", signedIn, small,
        answerAtOnce([accounts](const RouteCall &c) { return accounts->patchMe(c.caller, c.request); }));
    // Takes the request as well as the caller, under the small JSON rule: a body sent with the
    // DELETE must be declared as JSON.
    add("DELETE", "/me", signedIn, small, [accounts](const RouteCall &c) { return accounts->deleteMe(c.caller, c.request); });
    add("GET", "/me/avatar", signedIn, avatar,
        answerAtOnce([accounts](const RouteCall &c) { return accounts->avatar(c.caller); }));
    // PUT and POST do the same thing here. The image is sent under its own content type, which is
    // why the avatar rule has `json` off.
    for (const char *method : {"PUT", "POST"})
        add(method, "/me/avatar", signedIn, avatar,
            answerAtOnce([accounts](const RouteCall &c) { return accounts->putAvatar(c.caller, c.request); }));
    add("DELETE", "/me/avatar", signedIn, avatar,
        answerAtOnce([accounts](const RouteCall &c) { return accounts->deleteAvatar(c.caller); }));
    add("POST", "/me/terms", signedIn, small,
        answerAtOnce([accounts](const RouteCall &c) { return accounts->acceptTerms(c.caller, c.request); }));

    // Sign-in through outside providers.
    add("GET", "/auth/providers", open, authBody, answerAtOnce([oauth](const RouteCall &) { return oauth->providers(); }));
    // "result" stands where the neighbouring routes take {provider}. No other GET has this
    // three-segment form, so the two do not compete.
    add("GET", "/auth/oauth/result", open, authBody,
        answerAtOnce([oauth](const RouteCall &c) { return oauth->result(c.request); }));
    add("POST", "/auth/oauth/{provider}", open, authBody,
        answerAtOnce([oauth, provider](const RouteCall &c) { return oauth->exchange(c.request, provider(c)); }));
    add("GET", "/auth/oauth/{provider}/authorize", open, authBody,
        [oauth, provider](const RouteCall &c) { return oauth->authorize(c.request, provider(c)); });
    for (const char *method : {"GET", "POST"}) {
        // Registered for both methods because providers differ in how they return: some redirect
        // the browser with a GET, others post a form.
        add(method, "/auth/oauth/{provider}/callback", open, providerReturn,
            [oauth, provider](const RouteCall &c) { return oauth->callback(c.request, provider(c)); });
        // Uses `form`, not `providerReturn`, so a post from a foreign origin is still refused
        // here.
        add(method, "/auth/oauth/{provider}/dev", open, form,
            [oauth, provider](const RouteCall &c) { return oauth->devSignIn(c.request, provider(c)); });
    }

    // Articles.
    addReading("/articles", signedIn,
        answerAtOnce([articles](const RouteCall &c) { return articles->list(c.caller, c.request); }));
    add("POST", "/articles", signedIn, pdfUpload, [articles](const RouteCall &c) { return articles->upload(c.caller, c.request); });
    // The body carries an address, not the PDF itself, so the small limit is enough.
    add("POST", "/articles/from-url", signedIn, small,
        [articles](const RouteCall &c) { return articles->importFromUrl(c.caller, c.request); });
    addReading("/articles/{id}", signedIn,
        answerAtOnce([articles, id](const RouteCall &c) { return articles->get(c.caller, id(c)); }));
    add("DELETE", "/articles/{id}", signedIn, small,
        answerAtOnce([articles, id](const RouteCall &c) { return articles->remove(c.caller, id(c)); }));
    add("POST", "/articles/{id}/reconvert", signedIn, small,
        answerAtOnce([articles, id](const RouteCall &c) { return articles->reconvert(c.caller, id(c)); }));
    // A CSL item can hold long fields such as an abstract, hence the 1 MB rule where the
    // neighbouring PUT routes keep the small one.
    add("PUT", "/articles/{id}/csl", signedIn, record,
        answerAtOnce([articles, id](const RouteCall &c) { return articles->putCsl(c.caller, id(c), c.request); }));
    add("PUT", "/articles/{id}/progress", signedIn, small,
        answerAtOnce([articles, id](const RouteCall &c) { return articles->putProgress(c.caller, id(c), c.request); }));
    add("PUT", "/articles/{id}/state", signedIn, small,
        answerAtOnce([articles, id](const RouteCall &c) { return articles->putReadingState(c.caller, id(c), c.request); }));
    // Adds three routes, such as /articles/{id}/cover. The joined pattern is a temporary that
    // lasts until the call ends, which suffices because `add` copies it into a QString; the
    // handler likewise captures its own copy of `what`.
    for (const char *what : {"content", "pdf", "cover"})
        add("GET", (QByteArray("/articles/{id}/") + what).constData(), signedIn, small,
            answerAtOnce([articles, id, what = QString::fromLatin1(what)](const RouteCall &c) {
                return articles->file(c.caller, id(c), what, {});
            }));
    // Only a bare file name names an asset; anything else answers asset_not_found.
    add("GET", "/articles/{id}/assets/{name*}", signedIn, small, answerAtOnce([articles, id](const RouteCall &c) {
        // {name*} collects all remaining segments: "assets/fig.png" leaves one and names a file,
        // while "assets/a/fig.png" leaves two and passes an empty name.
        const QStringList &rest = c.params.rest;
        return articles->file(c.caller, id(c), QStringLiteral("assets"), rest.size() == 1 ? rest[0] : QString());
    }));
    add("POST", "/articles/{id}/translation", signedIn, small, [store, translations, id](const RouteCall &c) {
        // The article is looked up under the caller's own id, so another user's article also
        // answers 404. `answered` wraps the ready error in a task, since both branches must have
        // the same type.
        return store->article(c.caller.userId, id(c)) ? translations->request(c.caller.userId, id(c))
                                                       : answered(HttpResponse::error(404, QStringLiteral("article_not_found")));
    });
    add("GET", "/articles/{id}/translation", signedIn, small, answerAtOnce([store, translations, id](const RouteCall &c) {
        return store->article(c.caller.userId, id(c)) ? translations->file(c.caller.userId, id(c))
                                                       : HttpResponse::error(404, QStringLiteral("article_not_found"));
    }));

    // Annotations.
    addReading("/annotations", signedIn,
        answerAtOnce([annotations](const RouteCall &c) { return annotations->list(c.caller, c.request); }));
    // One request carries many records here, hence the batch limit; the route below takes a single
    // one.
    add("PUT", "/annotations", signedIn, batch,
        answerAtOnce([annotations](const RouteCall &c) { return annotations->putBatch(c.caller, c.request); }));
    // The kind is passed on as written in the path; nothing at this level checks it.
    add("PUT", "/annotations/{kind}/{id}", signedIn, record, answerAtOnce([annotations, id](const RouteCall &c) {
        return annotations->put(c.caller, c.params.value(QStringLiteral("kind")), id(c), c.request);
    }));

    // References and citation styles.
    add("GET", "/references/export", signedIn, small,
        [references](const RouteCall &c) { return references->exportReferences(c.caller.userId, c.request); });
    // Only the request is passed: parsing reads the uploaded file and stores nothing for the user.
    add("POST", "/references/parse", signedIn, referenceFile,
        [references](const RouteCall &c) { return references->parse(c.request); });
    // Added with `add`, not addReading, because the first call fills the service's style list.
    add("GET", "/styles", signedIn, small, answerAtOnce([references](const RouteCall &) { return references->styles(); }));

    // Search and export.
    add("GET", "/search", signedIn, small, [search](const RouteCall &c) { return search->handle(c.request); });
    add("GET", "/works/{id}/export", signedIn, small,
        [exports, id](const RouteCall &c) { return exports->exportWork(c.caller, id(c), c.request); });
}

} // namespace velmo::server
