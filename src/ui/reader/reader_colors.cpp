#include "reader_colors.h"

namespace velmo {

ReaderColors readerColors(ReaderTheme theme)
{
    switch (theme) {
    case ReaderTheme::sepia:
        return {0xFFF4ECD8, 0xFF5B4636, 0xFFEADFC4, 0xFFEDC98F, 0xFFE0913A};
    case ReaderTheme::dark:
        // Translucent over the dark page, so the light text keeps its contrast.
        return {0xFF121212, 0xFFE0E0E0, 0xFF212121, 0x47FF9F1A, 0xE6B35900};
    case ReaderTheme::light:
        break;
    }
    return {0xFFFFFFFF, 0xFF1A1A1A, 0xFFF3F4F6, 0xFFFFD9A8, 0xFFFF9A3C};
}

} // namespace velmo
