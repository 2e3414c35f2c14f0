#pragma once

// Patterns of line starts shared by the stages: bullets, numbered items, captions.

#include "conversion/page_text.h"
#include <QRegularExpression>
#include <QString>

namespace velmo::server::conversion {

[[nodiscard]] const QRegularExpression &bulletPattern();
[[nodiscard]] const QRegularExpression &numberedPattern();
[[nodiscard]] const QRegularExpression &captionPattern();
[[nodiscard]] bool isTableCaption(const QString &text);

// Running text and captions: never cut out as part of a figure.
[[nodiscard]] bool isProse(const Line &line);

} // namespace velmo::server::conversion
