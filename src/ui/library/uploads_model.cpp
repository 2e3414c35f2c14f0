/*
 * Turns each new snapshot of pending uploads into the smallest row changes a view needs, so
 * delegates for unchanged uploads stay alive. update() first drops rows whose path is gone, then
 * walks the snapshot and keeps, moves or inserts one row per position. The role functions read the
 * resulting list.
 */
#include "uploads_model.h"

namespace velmo {

void UploadsModel::update(const QList<PendingUpload> &uploads)
{
    const int before = count();
    // Rows whose path is gone leave; the rest keep their order, as the controller only appends.
    QSet<QString> wanted;
    for (const PendingUpload &upload : uploads)
        wanted.insert(upload.path);
    // Goes from the last row to the first, so a removal does not shift the rows still to be
    // checked.
    for (int row = int(m_uploads.size()) - 1; row >= 0; --row) {
        if (wanted.contains(m_uploads.at(row).path))
            continue;
        beginRemoveRows({}, row, row);
        m_uploads.removeAt(row);
        endRemoveRows();
    }
    for (int row = 0; row < uploads.size(); ++row) {
        const PendingUpload &upload = uploads.at(row);
        if (row < m_uploads.size() && m_uploads.at(row).path == upload.path) {
            if (!(m_uploads.at(row) == upload)) {
                m_uploads[row] = upload;
                Q_EMIT dataChanged(index(row), index(row));
            }
            continue;
        }
        // Not at this place: a new upload (an upload never moves), inserted here.
        const auto existing = std::find_if(m_uploads.cbegin() + row, m_uploads.cend(),
            [&](const PendingUpload &shown) { return shown.path == upload.path; });
        // The search began at `row` and that row did not match, so `from` is greater than `row`.
        // With rows A, B, C and a snapshot C, A, B, C moves from 2 to 0.
        if (existing != m_uploads.cend()) {
            const int from = int(existing - m_uploads.cbegin());
            beginMoveRows({}, from, from, {}, row);
            m_uploads.move(from, row);
            endMoveRows();
            m_uploads[row] = upload;
            Q_EMIT dataChanged(index(row), index(row));
            continue;
        }
        beginInsertRows({}, row, row);
        m_uploads.insert(row, upload);
        endInsertRows();
    }
    // One upload replaced by another leaves the count equal, so nothing is emitted.
    if (before != count())
        Q_EMIT countChanged();
}

int UploadsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_uploads.size());
}

QVariant UploadsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PendingUpload &upload = m_uploads.at(index.row());
    switch (role) {
    case PathRole:
        return upload.path;
    case Qt::DisplayRole:
    case FilenameRole:
        return upload.filename;
    case ErrorRole:
        // No error reads as an empty string; HasErrorRole tells that apart from an error without
        // text.
        return upload.error.value_or(QString());
    case HasErrorRole:
        return upload.error.has_value();
    default:
        return {};
    }
}

QHash<int, QByteArray> UploadsModel::roleNames() const
{
    return {{PathRole, "path"}, {FilenameRole, "filename"}, {ErrorRole, "error"}, {HasErrorRole, "hasError"}};
}

} // namespace velmo
