// The reader: an article with a heading, a list, a caption, an equation and a figure, marks and a
// selection, in the light, sepia and dark page themes, wide and narrow; a page of program code, an
// equation and a footnote in the same themes and layouts; the settings sheet, the
// figure viewer, the original PDF, and the "still downloading" and "could not open" states; the
// outline and the find bar with matches in the three page themes, wide and narrow. The
// article is written into a library of its own (no server involved), so every run looks the same.

#include "data/api_client.h"
#include "data/json.h"
#include "data/local_store.h"
#include "pdf_samples.h"
#include "qml_harness.h"
#include "reader_model.h"
#include "shot_stage.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"
#include "state/settings.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using velmo::test::QmlHarness;
using namespace velmo;

namespace {

// The texts are picked by position: 0 and 6 are body paragraphs, 1 introduces the list, 2 to 4 are
// its items and 5 is the caption. Anchors and selections below count characters in them, so an
// edit here can move a highlight or cut it mid-word.
const char *const paragraphs[] = {
    "Reading on screens has changed how scholars meet a text. Where the printed page fixed the line, "
    "the reflowed article lets each reader choose a face, a size and a colour of page, and keeps the "
    "place they left from one session to the next.",
    "This study follows forty researchers over one semester and asks three questions:",
    "how long a reading session lasts before the first interruption;",
    "which passages are highlighted, and whether they are found again later;",
    "how often the original layout is consulted alongside the reflowed text.",
    "Figure 1. Minutes of uninterrupted reading per session, by week of the semester.",
    "The model below relates the time spent on a passage to its length and to the reader's prior "
    "familiarity with the topic, estimated from the highlights already made in the same work.",
};

// A content file written block by block, every block on one page; media weigh 40.
struct ContentBuilder
{
    explicit ContentBuilder(qint64 page)
        : page(page)
    { }

    // Appends one block and keeps the running total in step. The index is the number of blocks
    // already there, so it always equals the block's position, which is what anchors and jumps
    // refer to.
    void add(const char *type, const QString &text, const Json &extra = Json::object())
    {
        Json block{{"index", qint64(blocks.size())}, {"type", type}, {"page", page}};
        // A block without text carries null rather than an empty string.
        block["text"] = text.isEmpty() ? Json(nullptr) : Json(json::toStd(text));
        // The weight is the text's length: the heading "2. Reading sessions" weighs 19, and a
        // figure after it brings the total to 59.
        const qint64 weight = text.isEmpty() ? 40 : text.size();
        block["weight"] = weight;
        total += weight;
        // Merged last, so extra can add keys or replace the ones above. Replacing the weight this
        // way would leave the total with the old value.
        block.update(extra);
        blocks.push_back(block);
    }

    [[nodiscard]] QByteArray dump() const
    {
        return json::dump(Json{{"title", "Reading in the Age of Machines"}, {"total_weight", total}, {"blocks", blocks}});
    }

    qint64 page;
    // Starts as an array, because a default Json value is null and a builder without blocks would
    // then write null instead of an empty list.
    Json blocks = Json::array();
    qint64 total = 0;
};

QByteArray articleJson()
{
    // Block positions that the scenes rely on: 0 heading, 1 and 2 paragraphs, 3 to 5 list items, 6
    // figure, 7 caption, 8 paragraph, 9 equation, 10 to 15 filler. Inserting a block means moving
    // the numbers in the anchors, selections and jumps below.
    ContentBuilder content(2);
    content.add("heading", QStringLiteral("2. Reading sessions"), {{"level", 2}});
    content.add("paragraph", QString::fromUtf8(paragraphs[0]));
    content.add("paragraph", QString::fromUtf8(paragraphs[1]));
    for (int i = 2; i <= 4; ++i)
        content.add("list_item", QString::fromUtf8(paragraphs[i]));
    content.add("figure", {}, {{"image", "figure1.png"}});
    content.add("caption", QString::fromUtf8(paragraphs[5]));
    content.add("paragraph", QString::fromUtf8(paragraphs[6]));
    content.add("equation", {}, {{"image", "equation1.png"}});
    // Alternates the two long paragraphs so that there is text left to scroll to after the
    // equation.
    for (int i = 0; i < 6; ++i)
        content.add("paragraph", QString::fromUtf8(paragraphs[i % 2 == 0 ? 0 : 6]));
    return content.dump();
}

// A methods page: a paragraph citing a note, a program and its output, the equation it computes,
// and the note after its paragraph.
QByteArray codeArticleJson()
{
    // Positions used by the code scene and the highlight: 2 is the program, 3 the equation and 5
    // the footnote.
    ContentBuilder content(4);
    content.add("heading", QStringLiteral("3. Estimating reading time"), {{"level", 2}});
    content.add("paragraph",
        QStringLiteral("Session lengths were fitted with ordinary least squares on the logged events. The "
                       "listing below is the whole analysis; it reads the export of the reading log and prints "
                       "the two coefficients.1"));
    content.add("code",
        QStringLiteral("import csv\n"
                       "from statistics import linear_regression\n"
                       "\n"
                       "def fit(path):\n"
                       "    with open(path, newline=\"\") as log:\n"
                       "        rows = [r for r in csv.DictReader(log) if r[\"minutes\"]]\n"
                       "    words = [int(r[\"words\"]) for r in rows]\n"
                       "    minutes = [float(r[\"minutes\"]) for r in rows]\n"
                       "    return linear_regression(words, minutes)  # slope, intercept\n"
                       "\n"
                       "print(fit(\"sessions.csv\"))\n"
                       ">>> LinearRegression(slope=0.0041, intercept=2.37)"),
        {{"language", "python"}});
    content.add("equation", {}, {{"image", "equation1.png"}});
    content.add("paragraph",
        QStringLiteral("With a slope of about four minutes per thousand words, a typical article of eight "
                       "thousand words takes a little over half an hour of uninterrupted reading."));
    // The marker matches the "1" that ends the first paragraph, after "coefficients."; change both
    // together.
    content.add("footnote",
        QStringLiteral("The log and the script are in the supplementary material; the figures use Python 3.11 "
                       "and its standard library only."),
        {{"marker", "1"}});
    content.add("paragraph",
        QStringLiteral("Readers who highlighted more took longer per word, which the next section examines."));
    return content.dump();
}

// An article of several sections and subsections, for the outline.
QByteArray sectionsArticleJson()
{
    ContentBuilder content(1);
    const std::pair<int, const char *> headings[] = {{1, "1. Introduction"}, {1, "2. Reading sessions"},
        {2, "2.1 How long a session lasts"}, {2, "2.2 Highlights found again"}, {1, "3. The original layout"},
        {2, "3.1 When readers turn to the PDF"}, {1, "4. Discussion"}, {1, "References"}};
    // Counts across sections, so the two texts keep alternating: the first section gets 0, 6, 0
    // and the next 6, 0, 6.
    int next = 0;
    for (const auto &[level, heading] : headings) {
        // A heading and three paragraphs make four blocks, so heading number n, counted from 0, is
        // block 4n: "2.1 How long a session lasts" is block 8.
        content.add("heading", QString::fromUtf8(heading), {{"level", level}});
        for (int i = 0; i < 3; ++i)
            content.add("paragraph", QString::fromUtf8(paragraphs[(next++) % 2 == 0 ? 0 : 6]));
    }
    return content.dump();
}

// Draws a bar chart on a base line at y 360. Bars grow upwards, so a bar's top is 360 less its
// height: the first, 120 high, starts at 240, and the tallest, 310, at 50, still below the top of
// the axis at 40.
void drawFigure(const QString &path)
{
    QImage image(900, 420, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 2));
    p.drawLine(70, 360, 860, 360);
    p.drawLine(70, 40, 70, 360);
    const int heights[] = {120, 160, 150, 210, 240, 230, 280, 300, 290, 310};
    for (int i = 0; i < 10; ++i)
        p.fillRect(QRect(100 + i * 75, 360 - heights[i], 46, heights[i]), QColor(0x2A, 0x9D, 0x8F));
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(20);
    p.setFont(font);
    for (int i = 0; i < 10; ++i)
        p.drawText(QRect(100 + i * 75, 368, 46, 30), Qt::AlignCenter, QString::number(i + 1));
    // Painting is ended before the image is saved, so the file is written from a finished picture.
    p.end();
    // QImage::save does not create folders, and this may be the first asset of its article.
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.save(path);
}

void drawEquation(const QString &path)
{
    QImage image(420, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Literata"));
    font.setPixelSize(30);
    font.setItalic(true);
    p.setFont(font);
    p.setPen(Qt::black);
    // The equation is a picture, as the content file refers to it by image name and gives it no
    // text.
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("t = α · n + β · log(1 + h)"));
    p.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.save(path);
}

// A library of its own with the article above, downloaded, with a highlight and an excerpt.
struct ReaderLibrary
{
    // Fills the library by hand: files go into the store and entries straight into the library,
    // with no init or sync. The address only satisfies the client's constructor. The entries cover
    // the cases the scenes need: complete articles, one not downloaded and one that cannot be
    // read.
    ReaderLibrary()
        : api(std::make_shared<ApiClient>(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("token")))
        , store(std::make_shared<LocalStore>(dir.path() + QStringLiteral("/library")))
        , library(api, store)
        , annotations(library)
    {
        // The base for all the entries; the others copy it and change the id. Its converted_at of
        // 7 is repeated in downloadedConvertedAt wherever the content is on disk, so the two must
        // change together.
        Json meta{{"id", "paper"}, {"filename", "paper.pdf"}, {"status", "ready"}, {"created_at", 1},
            {"converted_at", 7}, {"title", "Reading in the Age of Machines"}, {"translation", {{"status", "none"}}}};
        auto entry = std::make_shared<LocalArticle>(Article::fromJson(meta));
        entry->downloadedConvertedAt = 7;
        entry->progress = Progress{0, 0, 0.18, 1};
        write(store->contentFile(QStringLiteral("paper")), articleJson());
        drawFigure(store->assetFile(QStringLiteral("paper"), QStringLiteral("figure1.png")));
        drawEquation(store->assetFile(QStringLiteral("paper"), QStringLiteral("equation1.png")));
        write(store->pdfFile(QStringLiteral("paper")), velmo::test::makeArticlePdf());
        library.library().addArticle(entry);

        Json methods = meta;
        methods["id"] = "methods";
        auto methodsEntry = std::make_shared<LocalArticle>(Article::fromJson(methods));
        methodsEntry->downloadedConvertedAt = 7;
        write(store->contentFile(QStringLiteral("methods")), codeArticleJson());
        drawEquation(store->assetFile(QStringLiteral("methods"), QStringLiteral("equation1.png")));
        library.library().addArticle(methodsEntry);
        // Parsed from the same function that wrote the file, so block positions and offsets agree
        // with what the reader loads.
        const ArticleContent methodsContent = ArticleContent::parse(codeArticleJson());
        const QString code = methodsContent.blocks.at(2).textOrEmpty();
        // The search includes "(words" to skip the import line, where the name also appears. The
        // call "linear_regression(words, minutes)" is 33 characters long, which gives the end of
        // the anchor and the length of the quoted text.
        const qsizetype call = code.indexOf(QStringLiteral("linear_regression(words"));
        annotations.addHighlight(QStringLiteral("methods"), Anchor{2, call, 2, call + 33}, code.mid(call, 33));

        Json sections = meta;
        sections["id"] = "sections";
        auto sectionsEntry = std::make_shared<LocalArticle>(Article::fromJson(sections));
        sectionsEntry->downloadedConvertedAt = 7;
        write(store->contentFile(QStringLiteral("sections")), sectionsArticleJson());
        library.library().addArticle(sectionsEntry);
        // Paragraphs only, so there is no heading for the outline to list.
        ContentBuilder plain(1);
        for (int i = 0; i < 4; ++i)
            plain.add("paragraph", QString::fromUtf8(paragraphs[i % 2 == 0 ? 0 : 6]));
        Json plainMeta = meta;
        plainMeta["id"] = "plain";
        auto plainEntry = std::make_shared<LocalArticle>(Article::fromJson(plainMeta));
        plainEntry->downloadedConvertedAt = 7;
        write(store->contentFile(QStringLiteral("plain")), plain.dump());
        library.library().addArticle(plainEntry);

        Json waiting = meta;
        waiting["id"] = "waiting";
        // Neither a content file nor downloadedConvertedAt is set, which leaves this article in
        // the downloading state.
        library.library().addArticle(std::make_shared<LocalArticle>(Article::fromJson(waiting)));
        Json broken = meta;
        broken["id"] = "broken";
        auto brokenEntry = std::make_shared<LocalArticle>(Article::fromJson(broken));
        brokenEntry->downloadedConvertedAt = 7;
        // Marked as downloaded but cut off in the middle of the JSON, so parsing fails and the
        // reader has to show its error.
        write(store->contentFile(QStringLiteral("broken")), "{\"blocks\": ");
        library.library().addArticle(brokenEntry);

        const ArticleContent content = ArticleContent::parse(articleJson());
        // The first sentence of block 1 with its full stop is exactly 56 characters. The anchor
        // and the quoted text are given separately and must cover the same range.
        const Anchor highlight{1, 0, 1, 56};
        annotations.addHighlight(QStringLiteral("paper"), highlight, content.blocks.at(1).textOrEmpty().left(56));
        // The excerpt is filed under a work by id, so the work has to be created first.
        const Work work = annotations.createWork(QStringLiteral("Thesis"), CitationStyle::abnt);
        // Block 8 is 180 characters long, so this excerpt covers the whole paragraph.
        const Anchor excerpt{8, 0, 8, 180};
        annotations.saveExcerpt(excerpt, QStringLiteral("paper"), content.blocks.at(8).textOrEmpty().left(180), work.id);
    }

    // Creates the parent folders first, since QFile does not, and replaces a file that is already
    // there. A failure to open ends the scene instead of leaving an article without content.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the reader's sample library");
        file.write(bytes);
    }

    // The order of these members matters. They are built from top to bottom, the store needing the
    // folder's path, the library the client and the store, and the annotations the library; they
    // are destroyed in reverse, so the folder goes last.
    QTemporaryDir dir;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<LocalStore> store;
    LibraryController library;
    AnnotationsController annotations;
};

// Ends the scene with the missing key in the message, so the result is never null.
QQuickItem *need(QObject *root, const char *key)
{
    QQuickItem *item = QmlHarness::find(root, QString::fromLatin1(key));
    if (!item)
        throw std::runtime_error(std::string("missing ") + key);
    return item;
}

// The reader of `articleId` on a page of its own navigator (so the PDF page can be pushed).
QObject *showReader(shots::Stage &stage, ReaderLibrary &lib, const QString &articleId, QSize size)
{
    // The reader is pushed on completion, when the properties passed from here are already set.
    // The library and the annotations travel as plain QObject pointers, so lib must outlive the
    // returned root.
    QObject *root
        = stage.show("import QtQuick\nimport QtQuick.Controls.Basic\nimport Velmo\n"
                     "Item {\n"
                     " property QtObject library\n property QtObject annotations\n property string articleId\n"
                     " StackView { id: stack; objectName: 'stack'; anchors.fill: parent }\n"
                     " Component { id: page; ReaderScreen { objectName: 'reader'; navigator: stack } }\n"
                     " Component.onCompleted: stack.push(page, { library: library, annotations: annotations,"
                     " articleId: articleId })\n"
                     "}\n",
            size,
            {{QStringLiteral("library"), QVariant::fromValue<QObject *>(&lib.library)},
                {QStringLiteral("annotations"), QVariant::fromValue<QObject *>(&lib.annotations)},
                {QStringLiteral("articleId"), articleId}});
    // The reader is created by the push, not together with the root, so it is polled for; the
    // fixed pause after it leaves time for loading and layout.
    stage.settleUntil([root] { return QmlHarness::find(root, QStringLiteral("reader")) != nullptr; });
    stage.settle(700);
    return root;
}

ReaderModel *modelOf(QObject *root)
{
    return need(root, "reader")->property("model").value<ReaderModel *>();
}

const std::pair<QSize, QString> layouts[]
    = {{QSize(1280, 860), QStringLiteral("wide")}, {QSize(420, 860), QStringLiteral("narrow")}};

} // namespace

VELMO_SHOT_SCENE(reader)
{
    // Static, so the library outlives the function: the roots shown here are not deleted in this
    // scene and keep pointers to its controllers. A new run replaces it with a fresh one.
    static std::unique_ptr<ReaderLibrary> lib;
    lib = std::make_unique<ReaderLibrary>();
    for (const auto &[size, layout] : layouts) {
        for (const ReaderTheme theme : {ReaderTheme::light, ReaderTheme::sepia, ReaderTheme::dark}) {
            stage.settings().setTheme(theme);
            QObject *root = showReader(stage, *lib, QStringLiteral("paper"), size);
            // A selection over the end of the list and the start of the caption.
            ReaderModel *model = modelOf(root);
            model->selection()->press(4, 40, false);
            model->selection()->dragTo(6, 30);
            stage.settle(300);
            stage.shoot(root, QStringLiteral("reader-%1-%2").arg(readerThemeName(theme), layout));
            // All three themes are shot further down on the wide window but only the light one on
            // the narrow, which makes four of these pictures.
            if (layout == QLatin1String("wide") || theme == ReaderTheme::light) {
                // Further down: the caption, the paragraph with the excerpt and the equation.
                QMetaObject::invokeMethod(need(root, "reader"), "jumpTo", Q_ARG(QVariant, 6), Q_ARG(QVariant, 0.0));
                stage.settle(500);
                stage.shoot(root, QStringLiteral("reader-%1-%2-equation").arg(readerThemeName(theme), layout));
            }
        }
        // The settings belong to the stage, so a dark page left here would carry over into later
        // scenes.
        stage.settings().setTheme(ReaderTheme::light);
    }
}

// Program code, an equation and a footnote: a highlight inside the code and a selection over two of
// its lines.
VELMO_SHOT_SCENE(reader_code)
{
    // Kept past the end of the scene for the roots that still point at it, as in the reader scene.
    static std::unique_ptr<ReaderLibrary> lib;
    lib = std::make_unique<ReaderLibrary>();
    for (const auto &[size, layout] : layouts) {
        for (const ReaderTheme theme : {ReaderTheme::light, ReaderTheme::sepia, ReaderTheme::dark}) {
            stage.settings().setTheme(theme);
            QObject *root = showReader(stage, *lib, QStringLiteral("methods"), size);
            ReaderModel *model = modelOf(root);
            // The offsets are searched for in the loaded text rather than written as numbers, so
            // they follow the listing when it is edited. Block 2 is the program.
            const QString code = model->content()->blocks.at(2).textOrEmpty();
            const qsizetype from = code.indexOf(QStringLiteral("words ="));
            model->selection()->press(2, int(from), false);
            model->selection()->dragTo(2, int(code.indexOf(QLatin1Char('\n'), from + 10)));
            stage.settle(300);
            stage.shoot(root, QStringLiteral("reader-code-%1-%2").arg(readerThemeName(theme), layout));
            // On the narrow window the program takes up more height, so a second shot starts at
            // block 3, the equation, with the footnote two blocks below it.
            if (layout == QLatin1String("narrow")) {
                QMetaObject::invokeMethod(need(root, "reader"), "jumpTo", Q_ARG(QVariant, 3), Q_ARG(QVariant, 0.0));
                stage.settle(500);
                stage.shoot(root, QStringLiteral("reader-code-%1-%2-footnote").arg(readerThemeName(theme), layout));
            }
        }
        stage.settings().setTheme(ReaderTheme::light);
    }
}

VELMO_SHOT_SCENE(reader_sheets)
{
    static std::unique_ptr<ReaderLibrary> lib;
    lib = std::make_unique<ReaderLibrary>();
    stage.settings().setTheme(ReaderTheme::light);
    for (const auto &[size, layout] : layouts) {
        QObject *root = showReader(stage, *lib, QStringLiteral("paper"), size);
        QmlHarness::click(need(root, "reader-settings"));
        stage.settle(600);
        stage.shoot(root, QStringLiteral("reader-settings-%1").arg(layout));
        // The sheet is looked up with findChild, in the tree of QObjects, because a popup is not
        // an item in the visual tree. It is closed before the next step so that it does not cover
        // the figure viewer.
        if (QObject *sheet = need(root, "reader")->findChild<QObject *>(QStringLiteral("reader-settings-sheet")))
            QMetaObject::invokeMethod(sheet, "close");
        stage.settle(400);

        // Row 6 of the block list is the figure. The viewer is given the image source the list
        // itself supplies, so it opens the same file that the page shows.
        QMetaObject::invokeMethod(need(root, "reader"), "openFigure",
            Q_ARG(QVariant,
                modelOf(root)->blocks()->data(modelOf(root)->blocks()->index(6), BlockListModel::ImageSourceRole)));
        stage.settle(700);
        stage.shoot(root, QStringLiteral("reader-figure-%1").arg(layout));
        if (QObject *viewer = need(root, "reader")->findChild<QObject *>(QStringLiteral("figure-viewer")))
            QMetaObject::invokeMethod(viewer, "close");
        stage.settle(400);

        QmlHarness::click(need(root, "reader-pdf"));
        // The button pushes a new page, so its view is waited for first; the longer pause then
        // gives the PDF time to render.
        stage.settleUntil([root] { return QmlHarness::find(root, QStringLiteral("pdf-view")) != nullptr; });
        stage.settle(1500);
        stage.shoot(root, QStringLiteral("reader-pdf-%1").arg(layout));
    }
    // These two articles have no page to lay out, so one layout is enough for each state.
    QObject *waiting = showReader(stage, *lib, QStringLiteral("waiting"), {1280, 860});
    stage.shoot(waiting, QStringLiteral("reader-downloading"));
    QObject *broken = showReader(stage, *lib, QStringLiteral("broken"), {420, 860});
    stage.shoot(broken, QStringLiteral("reader-failed"));
}

// Annotating: the selection bar below a selection at the top and above one further down, a quick
// save flashing its card in the side panel, the save sheet with works and without any, and the
// sheet that removes a tapped highlight.
VELMO_SHOT_SCENE(reader_annotating)
{
    static std::unique_ptr<ReaderLibrary> lib;
    lib = std::make_unique<ReaderLibrary>();
    stage.settings().setTheme(ReaderTheme::light);
    for (const auto &[size, layout] : layouts) {
        QObject *root = showReader(stage, *lib, QStringLiteral("paper"), size);
        ReaderModel *model = modelOf(root);
        // Selects "2. Reading", the first 10 characters of the heading. At the top of the page
        // there is no room above, so the bar goes below.
        model->selection()->press(0, 0, false);
        model->selection()->dragTo(0, 10);
        stage.settle(300);
        stage.shoot(root, QStringLiteral("reader-bar-below-%1").arg(layout));
        // Selects the caption up to its comma: "Figure 1. Minutes of uninterrupted reading per
        // session" is 54 characters.
        model->selection()->press(7, 0, false);
        model->selection()->dragTo(7, 54);
        stage.settle(300);
        stage.shoot(root, QStringLiteral("reader-bar-above-%1").arg(layout));

        if (layout == QLatin1String("wide")) {
            // Saves the caption selection made above. With false, and a work to save into, it is
            // stored at once; true, further down, asks through the sheet.
            model->referenceSelection(false);
            stage.settle(400);
            stage.shoot(root, QStringLiteral("reader-panel-flash"));
            // The panel takes the page theme's colours, whatever the interface's.
            stage.settings().setTheme(ReaderTheme::dark);
            stage.settle(400);
            stage.shoot(root, QStringLiteral("reader-panel-dark-page"));
            // Back to light before the remaining shots of this pass, which are named without a
            // theme.
            stage.settings().setTheme(ReaderTheme::light);
            stage.settle(200);
        }
        // Block 2 has 80 characters, so dragging to 1000 goes past its end and takes in the whole
        // paragraph, whatever its length.
        model->selection()->press(2, 0, false);
        model->selection()->dragTo(2, 1000);
        stage.settle(200);
        model->referenceSelection(true);
        stage.settle(700);
        stage.shoot(root, QStringLiteral("reader-save-sheet-%1").arg(layout));
        // This sheet is searched for from the window, while the others in this scene are children
        // of the reader.
        if (auto *sheet = qobject_cast<QQuickItem *>(root)->window()->findChild<QObject *>(QStringLiteral("save-sheet")))
            QMetaObject::invokeMethod(sheet, "close");
        stage.settle(400);

        // The library's constructor adds a highlight to this article, so the list has a first
        // entry. The sheet is closed without confirming, which keeps that highlight for the narrow
        // pass.
        const QString highlight = lib->annotations.highlightsOf(QStringLiteral("paper")).first().id;
        QMetaObject::invokeMethod(need(root, "reader"), "openRemoveSheet", Q_ARG(QVariant, highlight));
        stage.settle(600);
        stage.shoot(root, QStringLiteral("reader-remove-sheet-%1").arg(layout));
        if (QObject *sheet = need(root, "reader")->findChild<QObject *>(QStringLiteral("remove-highlight-sheet")))
            QMetaObject::invokeMethod(sheet, "close");
        stage.settle(400);
    }
    // No works at all: the panel's hint and the sheet whose Save waits for a new project.
    for (const Work &work : lib->annotations.works())
        lib->annotations.deleteWork(work.id);
    // Opened only after the works are deleted, and the deletion waits until both layouts are done,
    // since the quick save above needs a work.
    QObject *root = showReader(stage, *lib, QStringLiteral("paper"), {1280, 860});
    ReaderModel *model = modelOf(root);
    model->selection()->press(2, 0, false);
    model->selection()->dragTo(2, 1000);
    stage.settle(200);
    // The same call as the quick save, but without a work there is nowhere to store the text, so
    // the sheet opens instead.
    model->referenceSelection(false);
    stage.settle(700);
    stage.shoot(root, QStringLiteral("reader-save-sheet-no-works"));
}

// The outline beside the text (wide) or as a sheet (narrow), the section being read marked, and the
// find bar with every match of "reading" painted, the current one stronger.
VELMO_SHOT_SCENE(reader_find_outline)
{
    static std::unique_ptr<ReaderLibrary> lib;
    lib = std::make_unique<ReaderLibrary>();
    for (const auto &[size, layout] : layouts) {
        for (const ReaderTheme theme : {ReaderTheme::light, ReaderTheme::sepia, ReaderTheme::dark}) {
            stage.settings().setTheme(theme);
            QObject *root = showReader(stage, *lib, QStringLiteral("sections"), size);
            QQuickItem *reader = need(root, "reader");
            ReaderModel *model = modelOf(root);
            // Block 9 is the first paragraph under heading 2.1, at block 8, so the outline has a
            // subsection to mark as current.
            QMetaObject::invokeMethod(reader, "jumpTo", Q_ARG(QVariant, 9), Q_ARG(QVariant, 0.0));
            stage.settle(300);
            QMetaObject::invokeMethod(reader, "openFind");
            model->find()->setQuery(QStringLiteral("reading"));
            model->find()->next();
            // The wide window has room for the outline beside the text, so both appear in one
            // shot. On the narrow one it is a sheet, shot separately after the find bar is closed.
            if (layout == QLatin1String("wide"))
                QMetaObject::invokeMethod(reader, "toggleOutline");
            stage.settle(500);
            stage.shoot(root, QStringLiteral("reader-find-%1-%2").arg(readerThemeName(theme), layout));
            if (layout == QLatin1String("narrow")) {
                QMetaObject::invokeMethod(reader, "closeFind");
                QMetaObject::invokeMethod(reader, "toggleOutline");
                stage.settle(700);
                stage.shoot(root, QStringLiteral("reader-outline-sheet-%1").arg(readerThemeName(theme)));
                // The same call that opened the sheet closes it again before the next theme.
                QMetaObject::invokeMethod(reader, "toggleOutline");
                stage.settle(400);
            }
        }
        stage.settings().setTheme(ReaderTheme::light);
    }
    // No match, and an article without headings.
    QObject *root = showReader(stage, *lib, QStringLiteral("plain"), {1280, 860});
    QQuickItem *reader = need(root, "reader");
    QMetaObject::invokeMethod(reader, "openFind");
    // The word occurs in neither of the two paragraphs this article repeats, so the bar shows its
    // state without matches.
    modelOf(root)->find()->setQuery(QStringLiteral("marsh"));
    // Opened together with the find bar, so one picture shows both the missing match and the
    // outline without entries.
    QMetaObject::invokeMethod(reader, "toggleOutline");
    stage.settle(500);
    stage.shoot(root, QStringLiteral("reader-find-no-match"));
}
