/*
 * Passes addresses to QDesktopServices through one static launcher, which stays alive after the
 * caller is gone.
 */
#include "desktop_url_launcher.h"

#include <QDesktopServices>

namespace velmo {

bool DesktopUrlLauncher::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

void ensureUrlLauncher()
{
    static DesktopUrlLauncher desktop;
    if (!urlLauncher())
        setUrlLauncher(&desktop);
}

} // namespace velmo
