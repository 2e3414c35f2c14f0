#pragma once

// The reader's list: one row per block of the content on screen (the original or its translated
// copy), with what a block view needs to draw it. Rows change by identity, never by reset, once
// the content is shown: switching between original and translation updates the rows whose text
// differs, new marks (or matches of the find bar) update only the rows whose marks changed, and a
// theme change only the equations (whose tint follows the page).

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

// How a block view sets a text block, relative to the reader's font size and text colour. Code
// keeps its lines and spaces in the monospace face on a tinted box, wrapping long lines with a
// continuation indent.
struct BlockStyle
{
    Q_GADGET
    QML_VALUE_TYPE(blockStyle)
    Q_PROPERTY(double fontScale MEMBER fontScale)
    Q_PROPERTY(double lineHeight MEMBER lineHeight)
    Q_PROPERTY(bool bold MEMBER bold)
    Q_PROPERTY(bool italic MEMBER italic)
    Q_PROPERTY(double opacity MEMBER opacity)
    Q_PROPERTY(bool code MEMBER code)

public:
    double fontScale = 1.0;
    double lineHeight = 1.6; // a multiple of the font size
    bool bold = false;
    bool italic = false;
    double opacity = 1.0; // of the text colour
    bool code = false;

    friend bool operator==(const BlockStyle &, const BlockStyle &) = default;
};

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
        StyleRole, // BlockStyle
        LeadRole, // drawn before the text and not part of it: a list item's bullet, a footnote's marker
        LanguageRole, // a code block's language, or ""
        FoundRole, // QList<BlockMark>: the find bar's matches, painted over the marks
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
    void setFound(BlockMarks found);
    void setTheme(ReaderTheme theme);

    [[nodiscard]] const ArticleContent *content() const { return m_content.get(); }
    [[nodiscard]] QList<BlockMark> marksOf(qint64 block) const { return m_marks.value(block); }
    [[nodiscard]] QList<BlockMark> foundIn(qint64 block) const { return m_found.value(block); }

    // The kind a block view draws: "heading", "list_item", "caption", "code", "footnote",
    // "equation", "figure", "table", or "text" for every other type.
    [[nodiscard]] static QString kindOf(const Block &block);
    [[nodiscard]] static BlockStyle styleOf(const Block &block);
    [[nodiscard]] static QString leadOf(const Block &block);
    // The text a block view shows: the block's text, with a view position for every UTF-16 code unit.
    [[nodiscard]] static QString shownText(const Block &block);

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
    // The rows whose marks differ between the two, in order.
    [[nodiscard]] static QList<int> changedRows(const BlockMarks &before, const BlockMarks &after);

    std::shared_ptr<const ArticleContent> m_content;
    BlockMarks m_marks;
    BlockMarks m_found;
    ReaderTheme m_theme = ReaderTheme::light;
    AssetResolver m_resolveAsset;
    mutable QHash<int, ImageInfo> m_images; // read lazily, once per row shown
};

} // namespace velmo
