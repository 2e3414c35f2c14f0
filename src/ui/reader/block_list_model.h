#pragma once

// The reader's list: one row per block of the content on screen (the original or its translated
// copy), with what a block view needs to draw it. Rows change by identity, never by reset, once
// the content is shown: switching between original and translation updates the rows whose text
// differs, new marks update only the rows whose marks changed, and a theme change only the
// equations (whose tint follows the page).

#include "reader_marks.h"
#include "reading/content.h"
#include "state/settings.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSize>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velmo {

class BlockListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reader")

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        TextRole,
        LevelRole,
        ImageSourceRole, // empty when the block has no readable image
        ImageSizeRole, // natural size of the image, for equations that scale with the font
        MarksRole, // QList<BlockMark>, empty when none
        HasMarksRole,
    };
    Q_ENUM(Role)

    // Image file name -> path of the file in the open article's assets.
    using AssetResolver = std::function<QString(const QString &name)>;

    explicit BlockListModel(QObject *parent = nullptr);

    void setAssetResolver(AssetResolver resolver) { m_resolveAsset = std::move(resolver); }
    // Shows `content` with `marks`: the first content fills the list; later ones (same blocks in
    // another language) update the rows that differ.
    void setContent(std::shared_ptr<const ArticleContent> content, BlockMarks marks);
    void setMarks(BlockMarks marks);
    void setTheme(ReaderTheme theme);

    [[nodiscard]] const ArticleContent *content() const { return m_content.get(); }
    [[nodiscard]] QList<BlockMark> marksOf(qint64 block) const { return m_marks.value(block); }

    // The kind a block view draws: "heading", "list_item", "caption", "equation", "figure",
    // "table", or "text" for every other type.
    [[nodiscard]] static QString kindOf(const Block &block);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    struct ImageInfo
    {
        QString path; // empty: missing or unreadable
        QSize size;
    };
    [[nodiscard]] const ImageInfo &imageOf(int row) const;
    void emitRows(const QList<int> &rows, const QList<int> &roles);

    std::shared_ptr<const ArticleContent> m_content;
    BlockMarks m_marks;
    ReaderTheme m_theme = ReaderTheme::light;
    AssetResolver m_resolveAsset;
    mutable QHash<int, ImageInfo> m_images; // read lazily, once per row shown
};

} // namespace velmo
