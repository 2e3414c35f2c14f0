#pragma once

// A library on disk for the reader's tests: real settings, a store in a temporary folder, the two
// controllers on an API client whose server is gone (a sync after closing ends offline), and
// articles written as the sync would leave them (content, translation, images).

#include "data/api_client.h"
#include "data/json.h"
#include "data/local_store.h"
#include "profile_fixture.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTest>

#include <chrono>
#include <memory>

namespace velmo::test {

inline QUrl unreachableServer()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
}

// An article of `count` blocks: block i is "Block i: " followed by `length` letters of text,
// every tenth a heading, with list items and a caption, a figure at 5 and an equation at 8
// (their images exist only when the test writes them).
inline Json sampleContent(int count, int length = 200)
{
    Json blocks = Json::array();
    qint64 total = 0;
    for (int i = 0; i < count; ++i) {
        QString text = QStringLiteral("Block %1: ").arg(i);
        while (text.size() < length)
            text += QStringLiteral("lorem ipsum dolor sit amet ");
        text.truncate(length);
        QString type = QStringLiteral("paragraph");
        Json block{{"index", i}, {"page", 1 + i / 10}};
        if (i == 5) {
            type = QStringLiteral("figure");
            block["image"] = "figure.png";
            text.clear();
        } else if (i == 8) {
            type = QStringLiteral("equation");
            block["image"] = "equation.png";
            text.clear();
        } else if (i % 10 == 0) {
            type = QStringLiteral("heading");
            block["level"] = i == 0 ? 1 : 2;
        } else if (i == 6) {
            type = QStringLiteral("caption");
        } else if (i == 2 || i == 3) {
            type = QStringLiteral("list_item");
        }
        block["type"] = json::toStd(type);
        block["text"] = text.isEmpty() ? Json(nullptr) : Json(json::toStd(text));
        const qint64 weight = text.isEmpty() ? 50 : text.size();
        block["weight"] = weight;
        total += weight;
        blocks.push_back(block);
    }
    return Json{{"title", "Sample"}, {"total_weight", total}, {"blocks", blocks}};
}

// The code a sample article quotes: indentation, a tab, a blank line, a comment with a character
// outside the BMP (two UTF-16 code units), an indented line longer than any column, and its output.
inline QString sampleCode()
{
    return QStringLiteral("def mean(values):\n"
                          "    # average of the values 😀\n"
                          "\treturn sum(values) / len(values)\n"
                          "\n"
                          "if __name__ == \"__main__\":\n"
                          "    print(mean([1, 2, 3]), \"a very long line of output that cannot fit in the reading column\")\n"
                          ">>> 2.0");
}

// An article with program code, an equation and a footnote after the paragraph that cites it.
inline Json codeContent()
{
    const auto text = [](qint64 index, const char *type, const QString &body) {
        return Json{{"index", index}, {"type", type}, {"text", json::toStd(body)}, {"page", 1}, {"weight", body.size()}};
    };
    Json blocks = Json::array();
    blocks.push_back(text(0, "heading", QStringLiteral("Computing the mean")));
    blocks[0]["level"] = 1;
    blocks.push_back(text(1, "paragraph",
        QStringLiteral("The mean of a sample is its sum divided by its size, which the short program below computes "
                       "for three values.1")));
    Json code = text(2, "code", sampleCode());
    code["language"] = "python";
    blocks.push_back(code);
    blocks.push_back(Json{{"index", 3}, {"type", "equation"}, {"text", nullptr}, {"image", "mean.png"}, {"page", 1},
        {"weight", 50}});
    blocks.push_back(text(4, "paragraph",
        QStringLiteral("The same formula holds for any number of values, as long as there is at least one.")));
    Json note = text(5, "footnote",
        QStringLiteral("Floating-point sums may round; for exact results use fractions or decimals."));
    note["marker"] = "1";
    blocks.push_back(note);
    qint64 total = 0;
    for (const Json &block : blocks)
        total += block["weight"].get<qint64>();
    return Json{{"title", "The mean"}, {"total_weight", total}, {"blocks", blocks}};
}

// A translation of `content` whose block texts are upper-cased, each block one sentence long.
inline Json upperCaseTranslation(const Json &content, qint64 convertedAt)
{
    Json blocks = Json::array();
    for (const Json &block : content["blocks"]) {
        if (block["text"].is_null()) {
            blocks.push_back({{"text", nullptr}, {"sentences", Json::array()}});
            continue;
        }
        const QString text = json::toQString(block["text"].get<std::string>());
        const QString upper = QStringLiteral("PT ") + text.toUpper();
        blocks.push_back({{"text", json::toStd(upper)},
            {"sentences", Json::array({Json::array({0, text.size(), 0, upper.size()})})}});
    }
    return Json{{"title", "Amostra"}, {"converted_at", convertedAt}, {"blocks", blocks}};
}

struct ReaderRig
{
    static constexpr qint64 convertedAt = 1000;

    ReaderRig()
        : api(
            std::make_shared<ApiClient>(unreachableServer(), QStringLiteral("token"), ApiClient::UnauthorizedHandler{},
                ApiTimeouts{std::chrono::milliseconds(2000), std::chrono::milliseconds(4000)}))
        , store(std::make_shared<LocalStore>(settingsFixture.dir.path() + QStringLiteral("/library")))
        , library(api, store, [this] { return now; })
        , annotations(library)
    { }

    AppSettings &settings() { return *settingsFixture.settings; }

    // Adds an article; with `content` it is downloaded (its content file holds those bytes).
    LocalArticlePtr add(const QString &id, const std::optional<QByteArray> &content,
        const QString &translationStatus = QStringLiteral("none"))
    {
        Json meta{{"id", json::toStd(id)}, {"filename", json::toStd(id) + ".pdf"}, {"status", "ready"},
            {"created_at", 1}, {"converted_at", convertedAt}, {"title", "A study of reading"},
            {"translation", {{"status", json::toStd(translationStatus)}, {"translated_at", 55}}}};
        auto entry = std::make_shared<LocalArticle>(Article::fromJson(meta));
        if (content) {
            entry->downloadedConvertedAt = convertedAt;
            write(store->contentFile(id), *content);
        }
        library.library().addArticle(entry);
        return entry;
    }

    LocalArticlePtr addSample(
        const QString &id, int blocks = 40, const QString &translationStatus = QStringLiteral("none"))
    {
        return add(id, json::dump(sampleContent(blocks)), translationStatus);
    }

    void writeTranslation(const QString &id, const QByteArray &bytes) { write(store->translationFile(id), bytes); }

    void writeImage(const QString &id, const QString &name, QSize size, QColor color)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString path = store->assetFile(id, name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVERIFY(image.save(path));
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    qint64 now = 5000;
    SettingsFixture settingsFixture;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<LocalStore> store;
    LibraryController library;
    AnnotationsController annotations;
};

} // namespace velmo::test
