#pragma once

// The colours of the reader's page themes: the page, the text, the box behind program code, and
// the matches of a search in the article (every match, and the current one stronger).

#include "state/settings.h"

#include <QtGlobal>

namespace velmo {

struct ReaderColors
{
    quint32 page; // 0xAARRGGBB
    quint32 text;
    quint32 code; // a shade off the page
    quint32 match;
    quint32 currentMatch;
};

[[nodiscard]] ReaderColors readerColors(ReaderTheme theme);

} // namespace velmo
