// The account screens: sign-in (with an error), registration and its confirmation, password
// recovery, the e-mail-sent page with its token dialog, and the new password, on wide and narrow
// windows.

#include "qml_harness.h"
#include "shot_stage.h"

#include <QDateTime>
#include <QQuickItem>

#include <stdexcept>

using velmo::test::QmlHarness;

namespace {

// Takes pictures of the account screens in their successive states, once for each window size
// listed here. A scene loads a QML snippet, lets it settle and shoots it, then changes it through
// items found by key, waits and shoots again. The root object is deleted before the next one is
// shown. The layout name ends each picture's name, which keeps the wide and narrow sets apart.
const std::pair<QSize, const char *> layouts[] = {{QSize(1280, 820), "wide"}, {QSize(420, 820), "narrow"}};

// Throws with the key in the message when the item is absent, so callers use the result without a
// null check and a renamed item stops the scene.
QQuickItem *need(QObject *root, const char *key)
{
    QQuickItem *item = QmlHarness::find(root, QString::fromLatin1(key));
    if (!item)
        throw std::runtime_error(std::string("missing ") + key);
    return item;
}

// Sets the property directly, without focus or key events, so handlers that react to typing do not
// run.
void fill(QObject *root, const char *key, const QString &text)
{
    need(root, key)->setProperty("text", text);
}

// Calls `clicked` by name instead of sending a mouse event, so the item's position and what covers
// it play no part.
void press(QObject *root, const char *key)
{
    QMetaObject::invokeMethod(need(root, key), "clicked");
}

} // namespace

VELMO_SHOT_SCENE(account_login)
{
    for (const auto &[size, layout] : layouts) {
        QObject *window = stage.show("import Velmo\nMain { }", size);
        stage.settle(300);
        stage.shoot(window, QStringLiteral("login-%1").arg(QLatin1String(layout)));
        fill(window, "login-email", stage.email());
        fill(window, "login-password", QStringLiteral("not the password"));
        press(window, "login-submit");
        // The error text arrives at no fixed time, so the wait is on the label itself. The label
        // must exist even while empty, since `need` throws otherwise.
        stage.settleUntil([window] { return !need(window, "login-error")->property("text").toString().isEmpty(); });
        stage.settle(300);
        stage.shoot(window, QStringLiteral("login-error-%1").arg(QLatin1String(layout)));
        delete window;
        stage.settle(100);
    }
}

VELMO_SHOT_SCENE(account_register)
{
    for (const auto &[size, layout] : layouts) {
        QObject *root = stage.show("import Velmo\nRegisterScreen { }", size);
        stage.settle(300);
        stage.shoot(root, QStringLiteral("register-%1").arg(QLatin1String(layout)));
        // Validation in place: the terms come first.
        press(root, "register-submit");
        // The model is reached as a plain `QObject`, by method and property name. It is used again
        // for the second submit, so `root` has to stay alive until then.
        QObject *model
            = QmlHarness::find(root, QStringLiteral("register-screen"))->property("model").value<QObject *>();
        QMetaObject::invokeMethod(model, "submit");
        stage.settle(200);
        stage.shoot(root, QStringLiteral("register-error-%1").arg(QLatin1String(layout)));

        // The time in milliseconds gives each pass its own address, so the narrow pass does not
        // register the one the wide pass has just used.
        const QString email = QStringLiteral("shot-%1@example.org").arg(QDateTime::currentMSecsSinceEpoch());
        fill(root, "register-name", QStringLiteral("Ana Lima"));
        fill(root, "register-email", email);
        fill(root, "register-password", QStringLiteral("correct horse"));
        fill(root, "register-confirm", QStringLiteral("correct horse"));
        model->setProperty("acceptedTerms", true);
        QMetaObject::invokeMethod(model, "submit");
        // The confirmation must already exist as a hidden item, because the condition looks it up
        // on each check.
        stage.settleUntil([root] { return need(root, "register-sent")->isVisible(); });
        stage.settle(300);
        stage.shoot(root, QStringLiteral("register-sent-%1").arg(QLatin1String(layout)));
        delete root;
        stage.settle(100);
    }
}

VELMO_SHOT_SCENE(account_recovery)
{
    for (const auto &[size, layout] : layouts) {
        const QString name = QLatin1String(layout);
        QObject *forgot = stage.show(
            "import Velmo\nForgotPasswordScreen { }", size, {{QStringLiteral("initialEmail"), stage.email()}});
        stage.settle(300);
        stage.shoot(forgot, QStringLiteral("forgot-password-%1").arg(name));
        // Three spaces replace the address filled in at the start, so the form is submitted with a
        // blank entry that is not an empty string.
        fill(forgot, "forgot-email", QStringLiteral("   "));
        press(forgot, "forgot-submit");
        stage.settle(200);
        stage.shoot(forgot, QStringLiteral("forgot-password-error-%1").arg(name));
        delete forgot;

        // The page is opened directly with its address as a property, so this picture does not
        // depend on the form above succeeding.
        QObject *sent
            = stage.show("import Velmo\nEmailSentScreen { }", size, {{QStringLiteral("email"), stage.email()}});
        stage.settle(300);
        stage.shoot(sent, QStringLiteral("email-sent-%1").arg(name));
        press(sent, "have-token");
        stage.settle(400);
        stage.shoot(sent, QStringLiteral("email-sent-token-dialog-%1").arg(name));
        delete sent;

        QObject *fresh
            = stage.show("import Velmo\nNewPasswordScreen { }", size, {{QStringLiteral("token"), QStringLiteral("t")}});
        stage.settle(300);
        stage.shoot(fresh, QStringLiteral("new-password-%1").arg(name));
        // Both entries have eight characters and differ only in the last, so the fields disagree
        // while neither is empty or shorter than the other.
        fill(fresh, "new-password", QStringLiteral("12345678"));
        fill(fresh, "confirm-password", QStringLiteral("12345679"));
        press(fresh, "new-password-submit");
        stage.settle(200);
        stage.shoot(fresh, QStringLiteral("new-password-error-%1").arg(name));
        delete fresh;
        stage.settle(100);
    }
}
