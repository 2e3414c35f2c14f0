#pragma once

// A list model of rows that are maps of role name -> value, each named by its "key". setRows brings
// the list to a new state with row removes, inserts, moves and dataChanged by key, never a reset,
// so that a view keeps its scroll position, its current item and any open menu across a refresh.

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariantHash>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class RowListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    // `roles` are the names views read; "key" is added when missing.
    explicit RowListModel(QList<QByteArray> roles, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Each row must carry a distinct "key".
    void setRows(const QList<QVariantHash> &rows);
    [[nodiscard]] const QList<QVariantHash> &rows() const { return m_rows; }
    [[nodiscard]] int indexOfKey(const QString &key) const;
    // The value of `role` in the row named `key`; invalid when there is none.
    [[nodiscard]] Q_INVOKABLE QVariant value(const QString &key, const QString &role) const;

Q_SIGNALS:
    void countChanged();

private:
    QList<QByteArray> m_roles;
    QList<QVariantHash> m_rows;
};

} // namespace velmo
