#pragma once

// The outline of the article on screen: one row per heading with text, in reading order, named by
// its block, with its depth (0 for the article's highest level) and whether it starts the section
// being read. Another language updates the rows whose text differs; another content removes and
// inserts rows by block, never a reset.

#include "reading/content.h"
#include "reading/reading_position.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmo {

class OutlineModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reader")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // The row of the section being read, -1 before the first heading.
    Q_PROPERTY(int currentRow READ currentRow NOTIFY currentRowChanged)

public:
    enum Role {
        BlockRole = Qt::UserRole + 1,
        TextRole,
        DepthRole,
        CurrentRole,
    };
    Q_ENUM(Role)

    struct Entry
    {
        qint64 block = 0;
        QString text;
        int depth = 0;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    explicit OutlineModel(QObject *parent = nullptr);

    // The headings of `content` (none when null).
    void setContent(std::shared_ptr<const ArticleContent> content);
    // The block read now: its section is the last heading at or before it.
    void setReadingBlock(qint64 block);

    [[nodiscard]] static QList<Entry> entriesOf(const ArticleContent &content);
    // The block being read on the list: the last one starting in the upper third of the view,
    // else the first one on it; -1 for none.
    [[nodiscard]] static qint64 readingBlock(const QList<VisibleItem> &items);
    [[nodiscard]] const QList<Entry> &entries() const { return m_entries; }
    [[nodiscard]] int currentRow() const { return m_current; }
    // The block of row `row`, -1 when there is no such row.
    Q_INVOKABLE [[nodiscard]] int blockAt(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void currentRowChanged();

private:
    void updateCurrent();

    std::shared_ptr<const ArticleContent> m_source; // the content the entries were read from
    QList<Entry> m_entries;
    qint64 m_readingBlock = 0;
    int m_current = -1;
};

} // namespace velmo
