// The parsers of the links the application is started with: the OAuth return and the
// password-reset link.

#include "data/oauth_pkce.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QUrl &url : {QUrl(text), QUrl(text, QUrl::StrictMode), QUrl::fromEncoded(text.toUtf8())}) {
        (void)velmo::oauthCallbackFromUri(url);
        (void)velmo::resetTokenFromUri(url);
    }
    return 0;
}
