#pragma once

// The marks the reader paints over the shown text: every saved excerpt and highlight of the open
// article, re-found on the original text when its stored anchor went stale, mapped onto the
// translation when the translation is shown, and cut into one BlockMark per block it covers.

#include "data/annotations.h"
#include "reading/content.h"
#include "state/settings.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace velmo {

class ArticleTranslation;

// Block index -> its marks, excerpts before highlights.
using BlockMarks = QHash<qint64, QList<BlockMark>>;

// Mark colours (0xAARRGGBB) by reader theme.
[[nodiscard]] quint32 highlightMarkColor(ReaderTheme theme);
[[nodiscard]] quint32 excerptMarkColor(ReaderTheme theme);

// Where stale anchors were found again in one article, by stored anchor and text: a search walks
// the whole article, so a reader keeps the answers for as long as its content stays the same.
using RefoundAnchors = QHash<QString, std::optional<Anchor>>;

// `original` is the article as converted; `shown` the content on screen (the translated copy when
// `translation` is given, else `original`). `refound`, when given, keeps the searches' answers.
[[nodiscard]] BlockMarks computeMarks(const ArticleContent &original, const ArticleContent &shown,
    const ArticleTranslation *translation, const QList<Excerpt> &excerpts, const QList<Highlight> &highlights,
    ReaderTheme theme, RefoundAnchors *refound = nullptr);

} // namespace velmo
