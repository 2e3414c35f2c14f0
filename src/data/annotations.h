#pragma once

// The annotation records (highlights, excerpts, works, collections) and their JSON forms.
// Records are replaced whole on every change; a deletion is a new version with `deleted` true.

#include "data/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

enum class CitationStyle { abnt, apa, ieee };
enum class CollectionColor { teal, orange, pink, blue, purple, green };

namespace CitationStyles {
inline constexpr CitationStyle all[] = {CitationStyle::abnt, CitationStyle::apa, CitationStyle::ieee};
[[nodiscard]] QString name(CitationStyle style);
// The style named `text`; abnt for none or any other text.
[[nodiscard]] CitationStyle fromWire(const std::optional<QString> &text);
} // namespace CitationStyles

namespace CollectionColors {
inline constexpr CollectionColor all[] = {CollectionColor::teal, CollectionColor::orange, CollectionColor::pink,
                                          CollectionColor::blue, CollectionColor::purple, CollectionColor::green};
[[nodiscard]] QString name(CollectionColor color);
// The colour named `text`; teal for none or any other text.
[[nodiscard]] CollectionColor fromWire(const std::optional<QString> &text);
} // namespace CollectionColors

// A range of article text: (block, offset) to (block, offset), offsets in UTF-16 code units.
struct Anchor
{
    qint64 startBlock = 0;
    qint64 startOffset = 0;
    qint64 endBlock = 0;
    qint64 endOffset = 0;

    [[nodiscard]] static Anchor fromJson(const Json &json);
    [[nodiscard]] static Anchor fromDom(const json::DomValue &json);
    [[nodiscard]] Json toJson() const;
    void write(json::Writer &out) const;
    friend bool operator==(const Anchor &, const Anchor &) = default;
};

struct Highlight
{
    QString id;
    QString articleId;
    Anchor anchor;
    QString text;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    bool deleted = false;

    [[nodiscard]] static Highlight fromJson(const Json &json);
    [[nodiscard]] static Highlight fromDom(const json::DomValue &json);
    [[nodiscard]] Json toJson() const;
    void write(json::Writer &out) const;
    friend bool operator==(const Highlight &, const Highlight &) = default;
};

struct Excerpt
{
    QString id;
    QString workId;
    QString articleId;
    Anchor anchor;
    QString text;
    std::optional<QString> comment;
    SharedJson source{Json::object()}; // {"title": ..., "csl": ...} snapshot of the article
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    bool deleted = false;

    [[nodiscard]] static Excerpt fromJson(const Json &json);
    [[nodiscard]] static Excerpt fromDom(const json::DomValue &json);
    [[nodiscard]] Json toJson() const;
    void write(json::Writer &out) const;
    friend bool operator==(const Excerpt &, const Excerpt &) = default;
};

struct Work
{
    QString id;
    QString name;
    CitationStyle style = CitationStyle::abnt;
    qint64 updatedAt = 0;
    bool deleted = false;

    [[nodiscard]] static Work fromJson(const Json &json);
    [[nodiscard]] static Work fromDom(const json::DomValue &json);
    [[nodiscard]] Json toJson() const;
    void write(json::Writer &out) const;
    friend bool operator==(const Work &, const Work &) = default;
};

struct Collection
{
    QString id;
    QString name;
    CollectionColor color = CollectionColor::teal;
    std::optional<QString> description;
    QStringList articleIds;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    bool deleted = false;

    [[nodiscard]] static Collection fromJson(const Json &json);
    [[nodiscard]] static Collection fromDom(const json::DomValue &json);
    [[nodiscard]] Json toJson() const;
    void write(json::Writer &out) const;
    friend bool operator==(const Collection &, const Collection &) = default;
};

} // namespace velmo
