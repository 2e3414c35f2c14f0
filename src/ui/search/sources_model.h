#pragma once

// The sources screen's state: the four switchable search sources in their canonical order with
// their names, descriptions and switches, as a list model whose rows change in place when the
// settings or the language change. At least one source always stays enabled: the switch of the
// only enabled source does not react.

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class AppSettings;

class SourcesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    // One row per switchable source.
    enum Role { KeyRole = Qt::UserRole + 1, NameRole, DescriptionRole, ActiveRole, SwitchableRole };

    static constexpr double dialogThreshold = 1000;

    explicit SourcesModel(QObject *parent = nullptr);
    explicit SourcesModel(AppSettings &settings, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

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
    // Every row changed in `roles` (the switches after a settings change, the texts after a
    // language change).
    void rowsChanged(const QList<int> &roles);

    AppSettings *m_settings = nullptr;
};

} // namespace velmo
