#pragma once

// Small builders and printers shared by the reading tests.

#include "data/annotations.h"
#include "reading/content.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmo::test {

// Body-text blocks with the given texts; each block weighs its length.
inline ArticleContent contentOf(const QStringList &texts)
{
    ArticleContent content;
    for (const QString &text : texts) {
        Block block;
        block.index = content.blocks.size();
        block.type = QStringLiteral("paragraph");
        block.text = text;
        block.weight = text.size();
        content.totalWeight += block.weight;
        content.blocks.append(block);
    }
    return content;
}

// "startBlock:startOffset-endBlock:endOffset", or "none".
inline QString describe(const std::optional<Anchor> &anchor)
{
    if (!anchor)
        return QStringLiteral("none");
    return QStringLiteral("%1:%2-%3:%4")
        .arg(anchor->startBlock)
        .arg(anchor->startOffset)
        .arg(anchor->endBlock)
        .arg(anchor->endOffset);
}

} // namespace velmo::test
