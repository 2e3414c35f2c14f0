#pragma once

// The pending uploads of the library as a list model, in the controller's order. Each upload is
// known by its staged path: a sync that sends one removes its row, one that marks an error changes
// its row, new ones are inserted where they stand.

#include "data/models.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class UploadsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the library screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { PathRole = Qt::UserRole + 1, FilenameRole, ErrorRole, HasErrorRole };

    using QAbstractListModel::QAbstractListModel;

    // Brings the rows in line with `uploads` by path.
    void update(const QList<PendingUpload> &uploads);
    [[nodiscard]] int count() const { return int(m_uploads.size()); }
    [[nodiscard]] const QList<PendingUpload> &uploads() const { return m_uploads; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<PendingUpload> m_uploads;
};

} // namespace velmo
