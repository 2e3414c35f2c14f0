#pragma once

// The article records of the library and their JSON forms (the same on the wire and on disk).

#include "data/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

// Conversion state of an article on the server, written by name.
enum class ArticleStatus { queued, converting, ready, error };

[[nodiscard]] QString articleStatusName(ArticleStatus status);
// Throws DecodeError for any text other than the four names.
[[nodiscard]] ArticleStatus articleStatusFromName(const QString &name);

enum class ReadingState { notStarted, want, reading, read, abandoned };

namespace ReadingStates {
inline constexpr ReadingState all[] = {ReadingState::notStarted, ReadingState::want, ReadingState::reading,
                                       ReadingState::read, ReadingState::abandoned};
[[nodiscard]] QString wire(ReadingState state);
// The state whose wire text equals `text`; notStarted for none or any other text.
[[nodiscard]] ReadingState fromWire(const std::optional<QString> &text);
} // namespace ReadingStates

struct Progress
{
    qint64 blockIndex = 0;
    qint64 charOffset = 0;
    double percent = 0;
    qint64 updatedAt = 0;

    [[nodiscard]] static Progress fromJson(const Json &json);
    [[nodiscard]] static Progress fromDom(const json::DomValue &json);
    [[nodiscard]] Json toJson() const;
    void write(json::Writer &out) const;
    friend bool operator==(const Progress &, const Progress &) = default;
};

struct ReadingMark
{
    ReadingState state = ReadingState::notStarted;
    qint64 updatedAt = 0;
    bool autoSet = false; // "auto": set by the automatic reading-state rule

    [[nodiscard]] static ReadingMark fromJson(const Json &json);
    [[nodiscard]] static ReadingMark fromDom(const json::DomValue &json);
    [[nodiscard]] Json toJson() const;
    void write(json::Writer &out) const;
    friend bool operator==(const ReadingMark &, const ReadingMark &) = default;
};

struct TranslationInfo
{
    QString status = QStringLiteral("none");
    std::optional<QString> error;
    std::optional<qint64> translatedAt;

    [[nodiscard]] bool isReady() const { return status == QLatin1String("ready"); }
    [[nodiscard]] bool isWorking() const
    {
        return status == QLatin1String("queued") || status == QLatin1String("translating");
    }

    [[nodiscard]] static TranslationInfo fromJson(const Json &json);
    [[nodiscard]] static TranslationInfo fromDom(const json::DomValue &json);
    [[nodiscard]] Json toJson() const;
    void write(json::Writer &out) const;
    friend bool operator==(const TranslationInfo &, const TranslationInfo &) = default;
};

// The server's record of an article; replaced whole whenever the server sends a newer copy.
struct Article
{
    QString id;
    QString filename;
    std::optional<QString> title;
    ArticleStatus status = ArticleStatus::queued;
    std::optional<QString> error;
    qint64 createdAt = 0;
    std::optional<qint64> convertedAt;
    std::optional<Progress> progress;
    std::optional<QString> publisher;
    std::optional<QString> journal;
    QStringList topics;
    std::optional<qint64> coverAt;
    std::optional<ReadingMark> readingState;
    SharedJson csl; // CSL-JSON object, or null for none
    bool cslIncomplete = true;
    TranslationInfo translation;
    // SHA-256 of the uploaded PDF in lower-case hex, when the server tells it ("sha256", written only
    // when known).
    std::optional<QString> sha256;

    // The title when it is not blank (untrimmed), else the file name without a final ".pdf" of any case.
    [[nodiscard]] QString displayTitle() const;

    [[nodiscard]] static Article fromJson(const Json &json);
    [[nodiscard]] static Article fromDom(const json::DomValue &json);
    [[nodiscard]] Json toJson() const;
    void write(json::Writer &out) const;
    friend bool operator==(const Article &, const Article &) = default;
};

// One library entry as kept on this computer. Entries are held by shared pointer in the library;
// the sync pass and the controller replace its fields in place, so identity is the pointer.
struct LocalArticle
{
    Article meta;
    std::optional<Progress> progress;
    bool progressDirty = false;
    std::optional<qint64> downloadedConvertedAt;
    std::optional<ReadingMark> mark;
    bool markDirty = false;
    std::optional<qint64> downloadedCoverAt;
    std::optional<qint64> downloadedTranslatedAt;
    // SHA-256 of the article's PDF as this computer learned it (the staged upload, or "original.pdf")
    // when the server's record does not carry one ("sha256", written only when known).
    std::optional<QString> sha256;

    LocalArticle() = default;
    explicit LocalArticle(Article article)
        : meta(std::move(article))
    {
    }

    // The local mark's state, else the server's reading state, else notStarted.
    [[nodiscard]] ReadingState currentState() const;
    // The PDF's SHA-256: the server's, else the one learned here; none when neither is known.
    [[nodiscard]] std::optional<QString> pdfSha256() const { return meta.sha256 ? meta.sha256 : sha256; }

    [[nodiscard]] static LocalArticle fromJson(const Json &json);
    [[nodiscard]] static LocalArticle fromDom(const json::DomValue &json);
    [[nodiscard]] Json toJson() const;
    void write(json::Writer &out) const;
    friend bool operator==(const LocalArticle &, const LocalArticle &) = default;
};

// A PDF staged in the store's upload area.
struct PendingUpload
{
    PendingUpload() = default;
    PendingUpload(QString path, QString filename, std::optional<QString> error = std::nullopt,
        std::optional<QString> sha256 = std::nullopt)
        : path(std::move(path))
        , filename(std::move(filename))
        , error(std::move(error))
        , sha256(std::move(sha256))
    {
    }

    QString path;
    QString filename;
    std::optional<QString> error;
    // SHA-256 of the staged copy ("sha256", written only when known: older files lack it).
    std::optional<QString> sha256;

    [[nodiscard]] static PendingUpload fromJson(const Json &json);
    [[nodiscard]] static PendingUpload fromDom(const json::DomValue &json);
    [[nodiscard]] Json toJson() const;
    void write(json::Writer &out) const;
    friend bool operator==(const PendingUpload &, const PendingUpload &) = default;
};

// The answer of an upload or a link import.
struct UploadResult
{
    Article article;

    [[nodiscard]] static UploadResult fromJson(const Json &json) { return {Article::fromJson(json)}; }
};

} // namespace velmo
