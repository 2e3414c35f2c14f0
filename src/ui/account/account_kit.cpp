/*
 * Keeps one AccountKit for the whole process, made on first use; CppOwnership stops a QML engine
 * from deleting the shared object.
 */
#include "account_kit.h"

#include <QJSEngine>

namespace velmo {

AccountKit::AccountKit(QObject *parent)
    : QObject(parent)
{ }

AccountKit *AccountKit::instance()
{
    static AccountKit *kit = new AccountKit(nullptr);
    return kit;
}

AccountKit *AccountKit::create(QQmlEngine *, QJSEngine *)
{
    AccountKit *kit = instance();
    QJSEngine::setObjectOwnership(kit, QJSEngine::CppOwnership);
    return kit;
}

} // namespace velmo
