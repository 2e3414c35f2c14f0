#pragma once

// What page 1 prints about the paper besides its names: the visible title (the largest text near
// the top), the venue line ("Biometrical Journal 50(3) 346-363", "TUGboat, Volume 32 (2011),
// No. 2", "Pattern Recognition 40 (2007) 2730-2741") and the keywords.

#include "conversion/page_text.h"

#include <QStringList>

#include <optional>

namespace velmo::server::conversion {

struct Venue
{
    QString container;
    QString volume;
    QString issue;
    QString pages;
    std::optional<int> year;
};

// The venue printed in the head or foot of page 1; a draft's placeholder ("Volume 0 (2060)") is none.
[[nodiscard]] std::optional<Venue> venueOf(const QList<Line> &firstPage);

// The lines of the visible title: the largest text in the upper part of page 1 (bold before roman
// at the same size), with the lines set with it; first and last index into the page's lines.
struct TitleLines
{
    qsizetype first = -1;
    qsizetype last = -1;
};
[[nodiscard]] std::optional<TitleLines> visibleTitle(const QList<Line> &firstPage);

// "Keywords:", "Key words and phrases:", "Index Terms", "Palavras-chave:", JEL codes: the terms
// listed, in order, without the trailing full stop.
[[nodiscard]] QStringList keywordsOf(const QList<Line> &firstPages);

} // namespace velmo::server::conversion
