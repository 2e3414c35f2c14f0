/*
 * Builds complete HTML answers for the browser side of a sign-in. Three public functions choose a
 * title and the bilingual text, and all of them hand over to `page`, which adds the shared layout
 * and the response headers. Nothing is kept between calls; text that comes from outside is escaped
 * before it enters the markup.
 */
#include "oauth/oauth_pages.h"

namespace velmo::server::oauth {

namespace {

struct Message
{
    const char *code;
    const char *pt;
    const char *en;
};

// The last entry doubles as the answer for codes not listed here, so a new message belongs above
// it.
const Message messages[] = {
    {"oauth_denied", "O login foi cancelado ou recusado. Volte ao Velmo e tente de novo.",
        "Sign-in was cancelled or refused. Return to Velmo and try again."},
    {"oauth_email_conflict", "Já existe uma conta com este e-mail. Entre no Velmo com seu e-mail e sua senha.",
        "An account with this e-mail already exists. Sign in to Velmo with your e-mail and password."},
    {"oauth_expired", "Este link de login não vale mais. Volte ao Velmo e comece de novo.",
        "This sign-in link is no longer valid. Return to Velmo and start again."},
    {"too_many_attempts", "Muitas tentativas de login deste endereço. Espere alguns minutos.",
        "Too many sign-in attempts from this address. Wait a few minutes."},
    {"oauth_invalid", "Não foi possível concluir o login. Volte ao Velmo e tente de novo.",
        "This sign-in could not be completed. Return to Velmo and try again."},
};

// Only `title` is escaped here. `head` and `body` go in as markup, so callers must have escaped
// whatever they put into them.
HttpResponse page(int status, const QString &title, const QString &head, const QString &body)
{
    HttpResponse r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    // The three-argument `arg` replaces all places in one pass, so a percent escape inside the
    // link or a `%1` inside a state is left as it stands. Chained calls would scan the inserted
    // text again.
    r.body = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                            "<meta name=\"viewport\" content=\"width=device-width\">%2<title>%1</title>"
                            "<style>body{font-family:sans-serif;max-width:32em;margin:4em auto;padding:0 1em;"
                            "line-height:1.5}</style></head><body><h1>%1</h1>%3</body></html>\n")
                 .arg(title.toHtmlEscaped(), head, body)
                 .toUtf8();
    // The address of a callback carries the provider's code: it must not travel on as a referrer,
    // be kept in a cache or be framed by another site.
    r.extraHeaders = {{"cache-control", "no-store"}, {"referrer-policy", "no-referrer"}, {"x-frame-options", "DENY"},
        {"content-security-policy", "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'"}};
    return r;
}

QString paragraph(const char *text)
{
    return QStringLiteral("<p>%1</p>").arg(QString::fromUtf8(text).toHtmlEscaped());
}

} // namespace

HttpResponse successPage(const QString &appLink)
{
    // Escaped once for both uses, the refresh and the link; the `&` between code and state would
    // otherwise stand raw in an attribute. The link remains for browsers that do not follow the
    // refresh.
    const QString link = appLink.toHtmlEscaped();
    return page(200, QStringLiteral("Velmo"),
        QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=%1\">").arg(link),
        paragraph("Login concluído. Você já pode voltar ao Velmo.")
            + paragraph("Signed in. You can return to Velmo now.")
            + QStringLiteral("<p><a href=\"%1\">Abrir o Velmo / Open Velmo</a></p>").arg(link));
}

HttpResponse failurePage(int status, const QString &code)
{
    // Starts at the fallback and lets a match replace it: `oauth_expired` ends at index 2, an
    // unknown code stays at index 4.
    const Message *message = &messages[std::size(messages) - 1];
    for (const Message &m : messages)
        if (code == QLatin1String(m.code))
            message = &m;
    return page(status, QStringLiteral("Velmo"), QString(), paragraph(message->pt) + paragraph(message->en));
}

HttpResponse devSignInPage(const QString &providerName, const QString &action, const QString &state)
{
    const QString title = QStringLiteral("Development sign-in (%1)").arg(providerName);
    // `state` travels through the hidden field unchanged, because the post needs it to find its
    // attempt.
    return page(200, title, QString(),
        paragraph("Login de desenvolvimento: nenhum provedor real é consultado. Digite qualquer e-mail.")
            + paragraph("Development sign-in: no real provider is asked. Enter any e-mail.")
            + QStringLiteral("<form method=\"post\" action=\"%1\"><input type=\"hidden\" name=\"state\" "
                             "value=\"%2\"><label>E-mail <input type=\"email\" name=\"email\" required "
                             "autofocus></label> <button type=\"submit\">Entrar / Sign in</button></form>")
                  .arg(action.toHtmlEscaped(), state.toHtmlEscaped()));
}

} // namespace velmo::server::oauth
