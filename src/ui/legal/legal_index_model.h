#pragma once

// The legal index: the terms version the account accepted and when (from the profile mirror in the
// settings), the product web site's host, the support contact, and the links that open the
// documents in the browser or a mail to support.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class AppSettings;

// "05/03/2026, 09:07": day/month/year, hour:minute in 24-hour local time; the year unpadded.
[[nodiscard]] QString formatAcceptedAt(qint64 msSinceEpoch);

class LegalIndexModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The accepted version; empty when none is stored.
    Q_PROPERTY(QString acceptedVersion READ acceptedVersion NOTIFY changed)
    // The acceptance time formatted; empty unless both a version and a time are stored.
    Q_PROPERTY(QString acceptedAt READ acceptedAt NOTIFY changed)
    Q_PROPERTY(QString siteHost READ siteHost CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
    // The version of the documents the links open.
    Q_PROPERTY(QString documentVersion READ documentVersion CONSTANT)

public:
    explicit LegalIndexModel(QObject *parent = nullptr);
    explicit LegalIndexModel(AppSettings &settings, QObject *parent = nullptr);

    [[nodiscard]] QString acceptedVersion() const;
    [[nodiscard]] QString acceptedAt() const;
    [[nodiscard]] static QString siteHost();
    [[nodiscard]] static QString supportEmail();
    [[nodiscard]] static QString documentVersion();

    // Open a document; a browser that cannot be opened shows a transient message.
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void openPrivacy();
    // Opens a mail to the support address; the outcome is not reported.
    Q_INVOKABLE void openContact();

Q_SIGNALS:
    void changed();

private:
    void attach();
    void openDocument(bool terms);

    AppSettings *m_settings = nullptr;
};

} // namespace velmo
