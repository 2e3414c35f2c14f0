#pragma once

// A URL launcher for tests: records every address the application asks to open (the system
// browser and mail program cannot run here) and answers `works`.

#include "legal/legal_links.h"

#include <QList>
#include <QUrl>

namespace velmo::test {

class RecordingLauncher final : public UrlLauncher
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return works;
    }

    QList<QUrl> opened;
    bool works = true;
};

} // namespace velmo::test
