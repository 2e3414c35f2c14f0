/*
 * Flattens topic or source options into one list of rows and serves it to views by role. Both
 * loaders build the complete list first and hand it to load(), which swaps it in within a model
 * reset, so a view never sees it half built. Headings are ordinary rows and are part of count.
 */
#include "picker_options_model.h"

#include "l10n/app_localizations.h"

namespace velmo {

void PickerOptionsModel::load(QList<Row> rows)
{
    // Read before the move replaces m_rows; five rows replaced by five others reset the model
    // without a countChanged.
    const int before = count();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (before != count())
        Q_EMIT countChanged();
}

void PickerOptionsModel::loadTopics(const QList<TopicOption> &options)
{
    QList<Row> rows;
    rows.reserve(options.size());
    for (const TopicOption &option : options)
        rows.append({QStringLiteral("topic"), option.topic, option.count, option.topic});
    load(std::move(rows));
}

void PickerOptionsModel::loadSources(const QList<SourceOption> &options, const AppLocalizations &l10n)
{
    QList<Row> rows;
    bool publishers = false;
    bool journals = false;
    for (const SourceOption &option : options) {
        if (option.publisher) {
            // exchange() answers the old flag, so a heading goes in just before the first row of
            // its kind. Publishers A and B, then journal C give heading, A, B, heading, C. Nothing
            // is sorted here: the options must arrive grouped.
            if (!std::exchange(publishers, true))
                rows.append({QStringLiteral("heading"), l10n.translate("ShelfFilters", "Publisher"), 0, {}});
            rows.append({QStringLiteral("publisher"), *option.publisher, option.count, *option.publisher});
        } else if (option.journal) {
            if (!std::exchange(journals, true))
                rows.append({QStringLiteral("heading"), l10n.translate("ShelfFilters", "Journal"), 0, {}});
            rows.append({QStringLiteral("journal"), *option.journal, option.count, *option.journal});
        } else {
            rows.append({QStringLiteral("noJournal"), l10n.noJournal(), option.count, {}});
        }
    }
    load(std::move(rows));
}

int PickerOptionsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PickerOptionsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return row.kind;
    case Qt::DisplayRole:
    case LabelRole:
        return row.label;
    case CountRole:
        // The cast gives QVariant the same 64-bit type on platforms where qsizetype is narrower.
        return qint64(row.count);
    case ValueRole:
        return row.value;
    default:
        return {};
    }
}

QHash<int, QByteArray> PickerOptionsModel::roleNames() const
{
    return {{KindRole, "kind"}, {LabelRole, "label"}, {CountRole, "count"}, {ValueRole, "value"}};
}

} // namespace velmo
