#pragma once

// The product's legal documents (terms of use and privacy policy, web pages on the product web
// site), the support contact address, and the URL launcher that opens web and mail addresses
// outside the application. The web site and the support address are build settings.
//
// The launcher is an interface so that tests can see what would have been opened; the application
// installs one that hands addresses to the desktop (QDesktopServices). Only http, https and mailto
// addresses are ever handed over.

#include <QString>
#include <QUrl>

namespace velmo {

enum class LegalDocKind { terms, privacy };

// The terms version shown and accepted when the server names none.
inline constexpr char fallbackTermsVersion[] = "2026-11";

// The product web site's base address (build setting VELMO_PRODUCT_SITE).
[[nodiscard]] QUrl productSiteUrl();
// Its host name, as shown to the user ("velmo.app").
[[nodiscard]] QString productSiteHost();
// The support contact address (build setting VELMO_SUPPORT_EMAIL).
[[nodiscard]] QString supportEmail();

// "/termos" or "/privacidade" under the product web site.
[[nodiscard]] QUrl legalDocUrl(LegalDocKind kind);
// "mailto:" the support contact address.
[[nodiscard]] QUrl supportMailUrl();

class UrlLauncher
{
public:
    virtual ~UrlLauncher();
    // Opens the address in the user's browser or mail program; answers whether that worked.
    [[nodiscard]] virtual bool openUrl(const QUrl &url) = 0;
};

// The launcher in use; null until one is installed.
[[nodiscard]] UrlLauncher *urlLauncher();
// Installs `launcher` (not owned; null removes it) and answers the one it replaces.
UrlLauncher *setUrlLauncher(UrlLauncher *launcher);

// Hands an http, https or mailto address to the launcher. Any other scheme, an invalid address or
// no launcher answers false without opening anything.
bool openExternalUrl(const QUrl &url);

// Opens the document in the browser; answers whether the browser could be opened.
bool openLegalDoc(LegalDocKind kind);

} // namespace velmo
