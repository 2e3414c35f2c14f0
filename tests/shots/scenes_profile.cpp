// The profile destination and the screens it opens: the profile (wide and narrow, signed in against
// the seeded server), the server form as a dialog and as the setup page, the sources screen as a
// dialog and as a page, the legal index, and the terms screen in both of its cases.

#include "app/library_root_model.h"
#include "legal/terms_accept_model.h"
#include "qml_harness.h"
#include "shot_stage.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <stdexcept>

using velmo::test::QmlHarness;

namespace {

QQuickItem *need(QObject *root, const char *key)
{
    QQuickItem *item = QmlHarness::find(root, QString::fromLatin1(key));
    if (!item)
        throw std::runtime_error(std::string("missing ") + key);
    return item;
}

bool shown(QObject *root, const char *key)
{
    QQuickItem *item = QmlHarness::find(root, QString::fromLatin1(key));
    return item && item->isVisible() && item->width() > 0;
}

// The main window of the seeded account on its profile tab, once the profile has loaded.
QObject *showProfile(velmo::shots::Stage &stage, QSize size)
{
    stage.signIn();
    QObject *window = stage.show("import Velmo\nMain { }", size);
    stage.settleUntil([window] { return QmlHarness::find(window, QStringLiteral("app-shell")) != nullptr; });
    QMetaObject::invokeMethod(need(window, "app-shell"), "select", Q_ARG(QVariant, 4));
    stage.settleUntil([window] {
        QQuickItem *name = QmlHarness::find(window, QStringLiteral("profile-name"));
        return name && name->property("text").toString() != QStringLiteral("Loading…")
            && name->property("text").toString() != QStringLiteral("Carregando…");
    });
    stage.settle(400);
    return window;
}

void click(velmo::shots::Stage &stage, QObject *root, const char *key)
{
    QmlHarness::click(need(root, key));
    stage.settle(450);
}

const std::pair<QSize, QString> layouts[]
    = {{QSize(1280, 820), QStringLiteral("wide")}, {QSize(420, 820), QStringLiteral("narrow")}};

} // namespace

VELMO_SHOT_SCENE(profile)
{
    for (const auto &[size, layout] : layouts) {
        QObject *window = showProfile(stage, size);
        stage.shoot(window, QStringLiteral("profile-%1").arg(layout));

        // The server form: a dialog on the wide window, the "setup" page on the narrow one.
        click(stage, window, "profile-server");
        stage.shoot(
            window, QStringLiteral("profile-server-%1").arg(layout == QLatin1String("wide") ? "dialog" : "page"));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Escape);
        stage.settle(300);
        if (shown(window, "setup"))
            click(stage, window, "back-button");

        // The name prompt and the language sheet.
        click(stage, window, "profile-edit");
        stage.shoot(window, QStringLiteral("profile-edit-name-%1").arg(layout));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Escape);
        stage.settle(300);
        click(stage, window, "profile-language");
        stage.shoot(window, QStringLiteral("profile-language-%1").arg(layout));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Escape);
        stage.settle(300);

        click(stage, window, "profile-sources");
        stage.shoot(window, QStringLiteral("sources-%1").arg(layout == QLatin1String("wide") ? "dialog" : "page"));
        if (shown(window, "sources-close"))
            click(stage, window, "sources-close");
        else if (shown(window, "back-button"))
            click(stage, window, "back-button");

        click(stage, window, "profile-legal");
        stage.shoot(window, QStringLiteral("legal-%1").arg(layout));
        click(stage, window, "back-button");

        click(stage, window, "profile-sign-out");
        stage.shoot(window, QStringLiteral("profile-confirm-%1").arg(layout));
        delete window;
        stage.settle(100);
    }
}

VELMO_SHOT_SCENE(terms)
{
    velmo::MeProfile profile;
    profile.id = QStringLiteral("shots");
    profile.name = QStringLiteral("Ana Lima");
    profile.email = QStringLiteral("ana.lima@example.org");
    profile.termsVersion = QStringLiteral("2027-01");
    profile.termsRequired = true;
    for (const bool firstAcceptance : {true, false}) {
        profile.termsAcceptedVersion
            = firstAcceptance ? std::nullopt : std::optional<QString>(QStringLiteral("2026-11"));
        for (const auto &[size, layout] : layouts) {
            QObject *root = stage.show("import Velmo\nTermsAcceptScreen { }", size);
            auto *model = qobject_cast<velmo::TermsAcceptModel *>(
                need(root, "terms-screen")->property("model").value<QObject *>());
            if (!model)
                throw std::runtime_error("the terms screen has no model");
            model->setProfile(profile);
            stage.settle(300);
            stage.shoot(root, QStringLiteral("terms-%1-%2").arg(firstAcceptance ? "first" : "new-version", layout));
            delete root;
            stage.settle(50);
        }
    }
}
