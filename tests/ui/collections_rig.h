#pragma once

// Real controllers for the collections tests over the scripted Velmo server: articles "a1" (newest)
// to "a4" with titles, "a2" read; the server keeps them too, so the sync passes that commands start
// leave them in place. Settings in English.

#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "fake_velmo.h"
#include "profile_fixture.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"

#include <QTemporaryDir>
#include <QTest>

#include <chrono>

namespace velmo::test {

struct CollectionsRig
{
    CollectionsRig()
    {
        fixture.settings->setAppLocale(QStringLiteral("en"));
        velmo::waitFor(library.init());
        addArticle(QStringLiteral("a1"), QStringLiteral("Learning to read"), 40);
        addArticle(QStringLiteral("a2"), QStringLiteral("Machines that read"), 30, "read");
        addArticle(QStringLiteral("a3"), QStringLiteral("Ocean currents"), 20);
        addArticle(QStringLiteral("a4"), QStringLiteral("Soil and water"), 10);
        library.notifyListeners();
    }
    ~CollectionsRig() { QTRY_VERIFY_WITH_TIMEOUT(!library.syncing(), 5000); }

    void addArticle(const QString &id, const QString &title, qint64 createdAt, const char *state = nullptr)
    {
        Json a = FakeVelmo::article(id, createdAt);
        a["title"] = json::toStd(title);
        if (state)
            a["reading_state"] = Json{{"state", state}, {"updated_at", 1}};
        fake.putArticle(a);
        library.library().addArticle(std::make_shared<LocalArticle>(Article::fromJson(a)));
    }

    // A collection as another device made it, brought in by a sync pass.
    void putFromServer(const QString &id, const Json &fields)
    {
        Json record = fields;
        record["id"] = json::toStd(id);
        if (!record.contains("updated_at"))
            record["updated_at"] = 5;
        fake.putAnnotation(QStringLiteral("collection"), id, record);
        velmo::waitFor(library.sync());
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
