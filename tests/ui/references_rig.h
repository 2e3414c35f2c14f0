#pragma once

// Real controllers for the references tests over the scripted Velmo server: two articles with
// records ("a1": Silva & Souza 2021, "a2": Lima without a year) that the server keeps too, so the
// sync passes that commands start leave them in place; settings in English. And the text of an
// exported document.

#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "fake_velmo.h"
#include "profile_fixture.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <initializer_list>
#include <optional>

namespace velmo::test {

inline Json cslOf(std::initializer_list<const char *> families, std::optional<int> year)
{
    Json csl = Json::object();
    Json authors = Json::array();
    for (const char *family : families)
        authors.push_back(Json{{"family", family}});
    if (!authors.empty())
        csl["author"] = authors;
    if (year)
        csl["issued"] = Json{{"date-parts", Json::array({Json::array({*year})})}};
    return csl;
}

// The text of an exported document: Word through pandoc, PDF through pdftotext.
inline QString documentText(const QString &path)
{
    QProcess process;
    if (path.endsWith(QLatin1String(".docx")))
        process.start(QStringLiteral("pandoc"),
            {QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("plain"), QStringLiteral("--wrap=none"), path});
    else
        process.start(
            QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

struct ReferencesRig
{
    ReferencesRig()
    {
        fixture.settings->setAppLocale(QStringLiteral("en"));
        velmo::waitFor(library.init());
        // Two articles with records; the library keeps them across the sync passes commands start.
        addArticle(QStringLiteral("a1"), QStringLiteral("Learning to read"), cslOf({"Silva", "Souza"}, 2021));
        addArticle(QStringLiteral("a2"), QStringLiteral("Machines"), cslOf({"Lima"}, std::nullopt));
    }
    ~ReferencesRig() { QTRY_VERIFY_WITH_TIMEOUT(!library.syncing(), 5000); }

    void addArticle(const QString &id, const QString &title, const Json &csl)
    {
        Json a = FakeVelmo::article(id, 10);
        a["title"] = json::toStd(title);
        a["csl"] = csl;
        fake.putArticle(a);
        library.library().addArticle(std::make_shared<LocalArticle>(Article::fromJson(a)));
    }

    Excerpt excerpt(const QString &articleId, qint64 block, qint64 offset, const QString &workId, const QString &text)
    {
        return annotations.saveExcerpt(Anchor{block, offset, block, offset + 4}, articleId, text, workId);
    }

    SettingsFixture fixture;
    QTemporaryDir dir;
    FakeVelmo fake;
    std::shared_ptr<ApiClient> api
        = std::make_shared<ApiClient>(fake.server.url(), QStringLiteral("token"), ApiClient::UnauthorizedHandler{},
            ApiTimeouts{std::chrono::milliseconds(2000), std::chrono::milliseconds(4000)});
    std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(dir.path() + QStringLiteral("/library"));
    LibraryController library{api, store};
    AnnotationsController annotations{library};
};

} // namespace velmo::test
