/*
 * Serves the blocks of an article to QML as a flat list, working out role values in data() from
 * the content, the marks, the find matches and the theme. The setters compare new state with old,
 * store the new, and only then announce the affected rows through emitRows(), so a view that reads
 * back on the signal gets current values. Image paths and sizes are cached per row by imageOf(),
 * so a row's entry has to go when its block changes.
 */
#include "block_list_model.h"

#include "media_image_provider.h"

#include <QFileInfo>
#include <QImageReader>

namespace velmo {

BlockListModel::BlockListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

QString BlockListModel::kindOf(const Block &block)
{
    static const QStringList kinds{QStringLiteral("heading"), QStringLiteral("list_item"), QStringLiteral("caption"),
        QStringLiteral("code"), QStringLiteral("footnote"), QStringLiteral("equation"), QStringLiteral("figure"),
        QStringLiteral("table")};
    return kinds.contains(block.type) ? block.type : QStringLiteral("text");
}

BlockStyle BlockListModel::styleOf(const Block &block)
{
    // Fields a branch leaves alone keep the defaults of BlockStyle: a caption, for one, still has
    // a line height of 1.6.
    BlockStyle style;
    if (block.type == QLatin1String("heading")) {
        // A heading without a level counts as 0 and so gets the 1.1 scale, the same as level 3 and
        // deeper.
        const qint64 level = block.level.value_or(0);
        style.fontScale = level == 1 ? 1.5 : level == 2 ? 1.25 : 1.1;
        style.lineHeight = 1.3;
        style.bold = true;
    } else if (block.type == QLatin1String("caption")) {
        style.fontScale = 0.85;
        style.italic = true;
        style.opacity = 0.75;
    } else if (block.type == QLatin1String("code")) {
        style.fontScale = 0.9;
        style.lineHeight = 1.5;
        style.code = true;
    } else if (block.type == QLatin1String("footnote")) {
        style.fontScale = 0.8;
        style.lineHeight = 1.5;
        style.opacity = 0.7;
    }
    return style;
}

QString BlockListModel::shownText(const Block &block)
{
    // A text document takes "\r\n" as one paragraph break, which would shift every later view
    // position off the stored offsets: the "\r" becomes a zero-width space, one code unit too.
    QString text = block.textOrEmpty();
    // One unit replaces one unit, so the length holds: in "a\r\nb" the "b" stays at offset 3. The
    // search resumes at i + 2, just past the pair.
    for (qsizetype i = text.indexOf(QLatin1String("\r\n")); i >= 0; i = text.indexOf(QLatin1String("\r\n"), i + 2))
        text[i] = QChar(0x200B);
    return text;
}

QString BlockListModel::leadOf(const Block &block)
{
    if (block.type == QLatin1String("list_item"))
        return QStringLiteral("• ");
    // A marker of nothing but spaces gives no lead; " 3 " becomes "3 ", with a single space before
    // the text.
    if (block.type == QLatin1String("footnote") && block.marker && !block.marker->trimmed().isEmpty())
        return block.marker->trimmed() + QLatin1Char(' ');
    return {};
}

void BlockListModel::setContent(std::shared_ptr<const ArticleContent> content, BlockMarks marks)
{
    // Rows can be compared one to one only when both contents exist and have the same number of
    // blocks; otherwise the list is reset. The image cache is keyed by row, so it is emptied along
    // with it.
    if (!m_content || !content || m_content->blocks.size() != content->blocks.size()) {
        beginResetModel();
        m_content = std::move(content);
        m_marks = std::move(marks);
        m_images.clear();
        endResetModel();
        return;
    }
    // The differing rows are collected while m_content still holds the old blocks, before the move
    // below replaces it.
    QList<int> textRows;
    for (int row = 0; row < content->blocks.size(); ++row)
        if (content->blocks.at(row) != m_content->blocks.at(row))
            textRows.append(row);
    m_content = std::move(content);
    // Dropped before the signal, or a view asking for the image again would get the path and size
    // of the old block.
    for (int row : std::as_const(textRows))
        m_images.remove(row);
    emitRows(textRows, {KindRole, TextRole, LevelRole, ImageSourceRole, ImageSizeRole, StyleRole, LeadRole, LanguageRole});
    // Marks go last and by their own comparison: m_marks still holds the old ones here, so a row
    // whose text is unchanged is still announced if its marks differ.
    setMarks(std::move(marks));
}

// A missing key and an empty list count as the same thing, so a block going from no entry to an
// empty one is not reported. The first loop finds marks changed or removed, the second those on
// blocks that had no entry before.
QList<int> BlockListModel::changedRows(const BlockMarks &before, const BlockMarks &after)
{
    QList<int> rows;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value())
            rows.append(int(it.key()));
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()) && !it.value().isEmpty())
            rows.append(int(it.key()));
    // The two loops append independently, and emitRows() can join neighbours only in ascending
    // order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void BlockListModel::setMarks(BlockMarks marks)
{
    const QList<int> rows = changedRows(m_marks, marks);
    m_marks = std::move(marks);
    emitRows(rows, {MarksRole, HasMarksRole});
}

void BlockListModel::setFound(BlockMarks found)
{
    const QList<int> rows = changedRows(m_found, found);
    m_found = std::move(found);
    emitRows(rows, {FoundRole});
}

void BlockListModel::setTheme(ReaderTheme theme)
{
    if (theme == m_theme)
        return;
    // The image cache stays: path and size do not depend on the theme, only the address built from
    // them in data() does.
    m_theme = theme;
    QList<int> equations;
    for (int row = 0; m_content && row < m_content->blocks.size(); ++row)
        if (m_content->blocks.at(row).type == QLatin1String("equation"))
            equations.append(row);
    emitRows(equations, {ImageSourceRole});
}

// Expects `rows` ascending and without duplicates: {2, 3, 4, 7} goes out as 2 to 4 and then 7.
// With no content rowCount() is 0 and nothing is emitted.
void BlockListModel::emitRows(const QList<int> &rows, const QList<int> &roles)
{
    // Neighbouring rows go out as one range.
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows.at(j + 1) == rows.at(j) + 1)
            ++j;
        if (rows.at(i) >= 0 && rows.at(j) < rowCount())
            Q_EMIT dataChanged(index(rows.at(i)), index(rows.at(j)), roles);
        i = j + 1;
    }
}

// Needs content and a valid row, which data() has checked by then. The reference points into
// m_images, so use it before another row is looked up, as an insertion may move the entries.
const BlockListModel::ImageInfo &BlockListModel::imageOf(int row) const
{
    auto it = m_images.find(row);
    if (it != m_images.end())
        return *it;
    // Stays empty when the block names no image, no resolver is set or the file gives no usable
    // size. That result is cached too, so a missing file is not probed on every read.
    ImageInfo info;
    const Block &block = m_content->blocks.at(row);
    if (block.image && m_resolveAsset) {
        const QString path = m_resolveAsset(*block.image);
        // Only the header is read here; the pixels are decoded off the UI thread.
        QImageReader reader(path);
        const QSize size = QFileInfo(path).isFile() && reader.canRead() ? reader.size() : QSize();
        if (size.isValid() && !size.isEmpty())
            info = ImageInfo{path, size};
    }
    return *m_images.insert(row, info);
}

int BlockListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_content ? 0 : int(m_content->blocks.size());
}

QVariant BlockListModel::data(const QModelIndex &index, int role) const
{
    // This also covers the case of no content: rowCount() is then 0, no index passes, and
    // m_content is not dereferenced below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Block &block = m_content->blocks.at(index.row());
    switch (role) {
    case KindRole:
        return kindOf(block);
    case TextRole:
        return shownText(block);
    case LevelRole:
        return int(block.level.value_or(0));
    case ImageSourceRole: {
        if (!block.isMedia())
            return QString();
        const ImageInfo &image = imageOf(index.row());
        if (image.path.isEmpty())
            return QString();
        // Only equations are marked as tinted, which is why setTheme() announces no other rows.
        return mediaImageSource(image.path, block.type == QLatin1String("equation"), m_theme).toString();
    }
    case ImageSizeRole:
        return block.isMedia() ? imageOf(index.row()).size : QSize();
    case MarksRole:
        return QVariant::fromValue(m_marks.value(index.row()));
    case HasMarksRole:
        return !m_marks.value(index.row()).isEmpty();
    case FoundRole:
        return QVariant::fromValue(m_found.value(index.row()));
    case StyleRole:
        return QVariant::fromValue(styleOf(block));
    case LeadRole:
        return leadOf(block);
    case LanguageRole:
        return block.language.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> BlockListModel::roleNames() const
{
    // QML delegates reach the roles by these names, so a new role needs an entry here as well as
    // in data().
    return {
        {KindRole, "kind"},
        {TextRole, "text"},
        {LevelRole, "level"},
        {ImageSourceRole, "imageSource"},
        {ImageSizeRole, "imageSize"},
        {MarksRole, "marks"},
        {HasMarksRole, "hasMarks"},
        {FoundRole, "found"},
        {StyleRole, "textStyle"},
        {LeadRole, "lead"},
        {LanguageRole, "language"},
    };
}

} // namespace velmo
