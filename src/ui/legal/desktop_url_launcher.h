#pragma once

// The application's URL launcher: hands web and mail addresses to the desktop (the default browser
// and mail program). Installed on first use unless another launcher (a test's) is already in place.

#include "legal/legal_links.h"

namespace velmo {

class DesktopUrlLauncher final : public UrlLauncher
{
public:
    [[nodiscard]] bool openUrl(const QUrl &url) override;
};

// Installs the desktop launcher when no launcher is installed.
void ensureUrlLauncher();

} // namespace velmo
