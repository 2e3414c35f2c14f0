#pragma once

// The rows of the shelf's topic and source pickers, built when a picker opens: headings and
// choices with their counts. A picker is a new list each time it opens, so loading it resets the
// model; nothing changes it while it shows.

#include "state/shelf_query.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class AppLocalizations;

class PickerOptionsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the library screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, LabelRole, CountRole, ValueRole };

    using QAbstractListModel::QAbstractListModel;

    // Kinds of rows: "heading", "topic", "publisher", "journal", "noJournal".
    void loadTopics(const QList<TopicOption> &options);
    void loadSources(const QList<SourceOption> &options, const AppLocalizations &l10n);

    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    struct Row
    {
        QString kind;
        QString label;
        qsizetype count = 0;
        QString value;
    };
    void load(QList<Row> rows);

    QList<Row> m_rows;
};

} // namespace velmo
