#pragma once

// The sources screen's state: the four switchable search sources in their canonical order with
// their names, descriptions and switches, following the settings. At least one source always stays
// enabled: the switch of the only enabled source does not react.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class AppSettings;

class SourcesModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // One map per switchable source: key, name, description, enabled, switchable.
    Q_PROPERTY(QVariantList sources READ sources NOTIFY changed)

public:
    static constexpr double dialogThreshold = 1000;

    explicit SourcesModel(QObject *parent = nullptr);
    explicit SourcesModel(AppSettings &settings, QObject *parent = nullptr);

    [[nodiscard]] QVariantList sources() const;

    // The display name of a source id ("arXiv"); the id itself for an unknown one.
    [[nodiscard]] static QString displayName(const QString &id);
    // The description in the interface's language; empty for an unknown id.
    [[nodiscard]] QString description(const QString &id) const;
    // Whether the user may flip this source's switch now.
    [[nodiscard]] Q_INVOKABLE bool switchable(const QString &id) const;

    // Turns a source on or off; ignored when the switch may not react.
    Q_INVOKABLE void setEnabled(const QString &id, bool enabled);

    // A window at least 1000 wide shows the screen as a dialog, a narrower one as a page.
    [[nodiscard]] Q_INVOKABLE static bool opensAsDialog(double windowWidth) { return windowWidth >= dialogThreshold; }

Q_SIGNALS:
    void changed();

private:
    void attach();

    AppSettings *m_settings = nullptr;
};

} // namespace velmo
