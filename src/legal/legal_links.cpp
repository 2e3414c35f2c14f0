/*
 * Builds the product's web and mail addresses and opens them through one installed launcher. The
 * addresses derive from two macros, which a build may define beforehand to replace the defaults
 * here. openLegalDoc goes through openExternalUrl, where validity and scheme are checked before
 * the launcher is consulted, so a refused address never reaches openUrl.
 */
#include "legal_links.h"

#include <QLoggingCategory>

#ifndef VELMO_PRODUCT_SITE
#define VELMO_PRODUCT_SITE "https://velmo.app"
#endif
#ifndef VELMO_SUPPORT_EMAIL
#define VELMO_SUPPORT_EMAIL "privacidade@velmo.app"
#endif

namespace velmo {

namespace {

Q_LOGGING_CATEGORY(lcLegal, "velmo.legal")

UrlLauncher *&installedLauncher()
{
    // Returned by reference, so setUrlLauncher can assign through the call; as a plain pointer, it
    // must be replaced before its launcher is destroyed.
    static UrlLauncher *launcher = nullptr;
    return launcher;
}

} // namespace

UrlLauncher::~UrlLauncher() = default;

QUrl productSiteUrl()
{
    return QUrl(QStringLiteral(VELMO_PRODUCT_SITE));
}

QString productSiteHost()
{
    return productSiteUrl().host();
}

QString supportEmail()
{
    return QStringLiteral(VELMO_SUPPORT_EMAIL);
}

QUrl legalDocUrl(LegalDocKind kind)
{
    QUrl url = productSiteUrl();
    QString path = url.path();
    // Avoids a double slash: a site path "/app/" becomes "/app" and then "/app/termos"; an empty
    // path gives "/termos".
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    path += kind == LegalDocKind::terms ? QStringLiteral("/termos") : QStringLiteral("/privacidade");
    url.setPath(path);
    return url;
}

QUrl supportMailUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(supportEmail());
    return url;
}

UrlLauncher *urlLauncher()
{
    return installedLauncher();
}

UrlLauncher *setUrlLauncher(UrlLauncher *launcher)
{
    UrlLauncher *previous = installedLauncher();
    installedLauncher() = launcher;
    return previous;
}

bool openExternalUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))) {
        qCDebug(lcLegal) << "refusing to open" << url.toDisplayString();
        return false;
    }
    UrlLauncher *launcher = urlLauncher();
    if (!launcher) {
        qCDebug(lcLegal) << "no URL launcher installed; cannot open" << url.toDisplayString();
        return false;
    }
    return launcher->openUrl(url);
}

bool openLegalDoc(LegalDocKind kind)
{
    return openExternalUrl(legalDocUrl(kind));
}

} // namespace velmo
