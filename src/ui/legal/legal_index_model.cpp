/*
 * Supplies the legal page with the stored acceptance, fixed contact details and actions that open
 * documents. Both constructors end in attach(), which makes sure a launcher exists before a link
 * can be used and relays settings changes, so that the acceptance properties are read again. The
 * settings may be null, and the acceptance then reads as empty.
 */
#include "legal_index_model.h"

#include "app/messages.h"
#include "desktop_url_launcher.h"
#include "l10n/app_localizations.h"
#include "legal/legal_links.h"
#include "state/settings.h"
#include "widgets/screen_context.h"

#include <QDateTime>

namespace velmo {

QString formatAcceptedAt(qint64 msSinceEpoch)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msSinceEpoch).toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    return QStringLiteral("%1/%2/%3, %4:%5")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year())
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

LegalIndexModel::LegalIndexModel(QObject *parent)
    : QObject(parent)
    , m_settings(applicationSettings())
{
    attach();
}

LegalIndexModel::LegalIndexModel(AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(&settings)
{
    attach();
}

void LegalIndexModel::attach()
{
    ensureUrlLauncher();
    if (m_settings)
        connect(m_settings, &AppSettings::changed, this, &LegalIndexModel::changed);
}

QString LegalIndexModel::acceptedVersion() const
{
    return m_settings ? m_settings->termsAcceptedVersion().value_or(QString()) : QString();
}

QString LegalIndexModel::acceptedAt() const
{
    if (!m_settings)
        return {};
    // A stored time alone is not shown: the version must be present and not empty as well.
    const std::optional<QString> version = m_settings->termsAcceptedVersion();
    const std::optional<qint64> at = m_settings->termsAcceptedAt();
    if (!version || version->isEmpty() || !at)
        return {};
    return formatAcceptedAt(*at);
}

QString LegalIndexModel::siteHost()
{
    return productSiteHost();
}

QString LegalIndexModel::supportEmail()
{
    // The qualified name reaches the free function; unqualified, the member would call itself.
    return velmo::supportEmail();
}

QString LegalIndexModel::documentVersion()
{
    return QString::fromLatin1(fallbackTermsVersion);
}

void LegalIndexModel::openTerms()
{
    openDocument(true);
}

void LegalIndexModel::openPrivacy()
{
    openDocument(false);
}

void LegalIndexModel::openDocument(bool terms)
{
    // The document is tried first, whatever the settings. A failure without settings stays silent,
    // since the message's language comes from them.
    if (openLegalDoc(terms ? LegalDocKind::terms : LegalDocKind::privacy) || !m_settings)
        return;
    Messages::instance()->show(interfaceL10n(*m_settings).translate("LegalIndexModel", "Could not open the browser."));
}

void LegalIndexModel::openContact()
{
    (void)openExternalUrl(supportMailUrl());
}

} // namespace velmo
