// The reader on a generated article of about 300,000 characters in 1,500 blocks (headings, body,
// list items, captions, 30 figures and equations with real images): open to the first frame, a
// jump to block 1,200 with a line restore, one step of the font-size slider, the memory of the
// process with the article open, the marks of 500 highlights recomputed after a change, and find in
// the article (the first search, folding every block, and a further typed character to its frame).
// Offscreen (software rendering), on the real ReaderScreen.

#include "app/velmo_app.h"
#include "data/api_client.h"
#include "data/json.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "platform/memory_secure_store.h"
#include "platform/qsettings_preferences_store.h"
#include "reader/article_finder.h"
#include "reader/reader_marks.h"
#include "reader/reader_model.h"
#include "reading/anchor.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"
#include "state/settings.h"
#include "theme/velmo_theme.h"
#include "quick_bench.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <random>

// A statically linked QML plugin has to be referenced by name, or the linker may drop it and
// "import Velmo" would fail at run time.
Q_IMPORT_QML_PLUGIN(VelmoPlugin)

using namespace velmo;

namespace {

// Shared by the generator and by the loops that spread annotations over the article, which take
// block numbers modulo this count.
constexpr int blockCount = 1500;
const char *const words[] = {"reading", "análise", "model", "theory", "the", "of", "and", "semester", "passage",
    "highlight", "researchers", "screen", "ação", "layout", "familiarity", "interruption", "session", "in"};

// Joins random words, some with accents so that the text is not plain ASCII, then adds a capital
// and a full stop. At least one word is needed, because the first character is accessed directly.
QString sentence(std::mt19937 &rng, int wordCount)
{
    QStringList parts;
    for (int i = 0; i < wordCount; ++i)
        parts << QString::fromUtf8(words[rng() % std::size(words)]);
    QString s = parts.join(QLatin1Char(' '));
    s[0] = s[0].toUpper();
    return s + QLatin1Char('.');
}

Json generateContent()
{
    // A fixed seed gives the same article on every run, so results can be compared between runs.
    std::mt19937 rng(11);
    Json blocks = Json::array();
    qint64 total = 0;
    for (int i = 0; i < blockCount; ++i) {
        // Forty blocks to a page, counted from 1: block 39 is on page 1 and block 1,200 on page
        // 31.
        Json block{{"index", i}, {"page", 1 + i / 40}};
        QString text;
        std::string type = "paragraph";
        // The order of these tests decides where two patterns meet: block 120 fits both the
        // heading and the list item pattern and becomes a heading. Media come first, at 25, 75,
        // 125 and so on, alternating figure and equation, 15 of each.
        if (i % 50 == 25) {
            type = i % 100 == 25 ? "figure" : "equation";
            block["image"] = i % 100 == 25 ? "figure.png" : "equation.png";
        } else if (i % 40 == 0) {
            type = "heading";
            // Levels go round 1, 2, 3: blocks 0, 40, 80 and 120 get 1, 2, 3 and 1.
            block["level"] = 1 + (i / 40) % 3;
            text = sentence(rng, 5);
        } else if (i % 50 == 26) {
            // Remainder 26 is the block straight after a figure or equation, so each caption
            // follows its image.
            type = "caption";
            text = sentence(rng, 14);
        } else if (i % 9 == 3) {
            type = "list_item";
            text = sentence(rng, 16);
        } else {
            // Sentences are added until the text, with its trailing space, reaches 175 characters;
            // trimming then leaves 174 or more. The mark benchmarks depend on paragraphs long
            // enough for their character ranges.
            while (text.size() < 175)
                text += sentence(rng, 6 + int(rng() % 14)) + QLatin1Char(' ');
            text = text.trimmed();
        }
        block["type"] = type;
        // Media blocks have a null text rather than an empty one and a fixed weight of 100; other
        // blocks weigh as much as their length. The total must be the sum of these weights, so it
        // is added up in the same loop.
        block["text"] = text.isEmpty() ? Json(nullptr) : Json(json::toStd(text));
        block["weight"] = text.isEmpty() ? 100 : text.size();
        total += block["weight"].get<qint64>();
        blocks.push_back(block);
    }
    return Json{{"title", "Bench"}, {"total_weight", total}, {"blocks", blocks}};
}

using bench::runUntil;

// Settings, a library with the article on disk and the two controllers.
struct Library
{
    // Puts the article on disk where the store looks for it, then enters it in the library, so the
    // reader can open it with no server to reach.
    Library()
        : api(std::make_shared<ApiClient>(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("t")))
        , store(std::make_shared<LocalStore>(dir.filePath(QStringLiteral("library"))))
        , controller(api, store)
        , annotations(controller)
    {
        // Preferences live in the temporary folder and secrets in memory, so a run neither reads
        // nor changes the user's own settings.
        settings = velmo::waitFor(AppSettings::load(QSettingsPreferencesStore::openFile(dir.filePath("prefs.ini")),
            std::make_shared<MemorySecureStore>(), AppSettings::defaultAuthApiFactory()));
        const Json content = generateContent();
        const QByteArray bytes = json::dump(content);
        characters = 0;
        for (const Json &b : content["blocks"])
            characters += b["text"].is_null() ? 0 : json::toQString(b["text"].get<std::string>()).size();
        write(store->contentFile(QStringLiteral("bench")), bytes);
        QImage figure(1200, 700, QImage::Format_RGB32);
        figure.fill(Qt::darkCyan);
        // The file names have to be those the generator writes into the "image" fields.
        figure.save(store->assetFile(QStringLiteral("bench"), QStringLiteral("figure.png")));
        QImage equation(480, 60, QImage::Format_RGB32);
        equation.fill(Qt::white);
        equation.save(store->assetFile(QStringLiteral("bench"), QStringLiteral("equation.png")));
        auto entry = std::make_shared<LocalArticle>(Article::fromJson(
            Json{{"id", "bench"}, {"filename", "b.pdf"}, {"status", "ready"}, {"created_at", 1}, {"converted_at", 2}}));
        // Matches converted_at above, so the copy on disk and the article record agree on the
        // conversion they stand for.
        entry->downloadedConvertedAt = 2;
        controller.library().addArticle(entry);
        // The parsed copy serves the benchmarks that compute marks without a window, and those
        // that look up a block's text.
        parsed = ArticleContent::parse(bytes);
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        // Opening a file for writing does not create its folder, so the folder is made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    // Members are built in this order, whatever the constructor's list says: the store needs the
    // folder, the library controller needs the API client and the store, and the annotations need
    // the controller. Moving one above what it depends on would hand it an unbuilt object.
    QTemporaryDir dir;
    std::unique_ptr<AppSettings> settings;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<LocalStore> store;
    LibraryController controller;
    AnnotationsController annotations;
    ArticleContent parsed;
    qint64 characters = 0;
};

Library &library()
{
    // One library for all the benchmarks, so whatever one of them changes in the settings or
    // annotations is still there for the next.
    static Library lib;
    return lib;
}

// One reader window on the article; destroyed with the object.
struct ReaderWindow
{
    explicit ReaderWindow(Library &lib)
    {
        app = std::make_unique<VelmoApp>(*lib.settings, lib.store);
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Velmo\n"
                          "Window { id: w; width: 1280; height: 860; visible: true\n"
                          " property QtObject library\n property QtObject annotations\n"
                          " ReaderScreen { objectName: 'reader'; anchors.fill: parent; articleId: 'bench'\n"
                          "  library: w.library; annotations: w.annotations }\n}\n",
            QUrl(QStringLiteral("qrc:/bench_reader.qml")));
        // The controllers are passed as initial properties, which are set before the bindings are
        // first evaluated, so ReaderScreen does not start out with null ones. The created object
        // belongs to the caller, and the unique_ptr takes it over.
        window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(
            {{QStringLiteral("library"), QVariant::fromValue<QObject *>(&lib.controller)},
                {QStringLiteral("annotations"), QVariant::fromValue<QObject *>(&lib.annotations)}})));
        // Without a window nothing below can be measured, so a QML error ends the program with its
        // message.
        if (!window)
            qFatal("%s", qPrintable(component.errorString()));
        // Frames are counted rather than flagged, so a waiter can tell a new frame from one it has
        // already seen.
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [this] { ++frames; });
    }
    ~ReaderWindow()
    {
        // The window goes first, because its items still use the engine and the app behind them.
        window.reset();
        engine.reset();
        app.reset();
    }

    // ReaderScreen is the one item declared in the window, hence the first child of its content
    // item.
    [[nodiscard]] QQuickItem *screen() const { return window->contentItem()->childItems().first(); }
    [[nodiscard]] ReaderModel *model() const { return screen()->property("model").value<ReaderModel *>(); }
    // Waits for the next frame to be drawn.
    bool nextFrame()
    {
        // The count is read before the update is requested, so the frame that ends the wait comes
        // after this call. Without update() a window with nothing to redraw might draw no frame,
        // and the wait would not be met.
        const int before = frames;
        window->update();
        return runUntil([&] { return frames > before; });
    }

    std::unique_ptr<VelmoApp> app;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    int frames = 0;
};

int visibleBlocks(ReaderWindow &w)
{
    int n = 0;
    // An item counts when it overlaps the view, which spans 0 to 1: leading -0.2 with trailing 0.1
    // is counted, leading 1.0 is not. The condition adds 1 or 0.
    for (const VisibleItem &item : w.model()->visibleItems())
        n += item.trailing > 0 && item.leading < 1;
    return n;
}

void BM_OpenToFirstFrame(benchmark::State &state)
{
    Library &lib = library();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // The clock starts before the app, engine and window are made, so creating all three
        // belongs to the time of opening.
        ReaderWindow w(lib);
        // A frame may be drawn before the reader has found its place, so both conditions must
        // hold.
        if (!runUntil([&] { return w.frames > 0 && w.screen()->property("positioned").toBool(); })) {
            state.SkipWithError("the reader did not show");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        // Closing the window here, with its events processed while the engine and app still exist,
        // keeps the teardown out of the result; the destructor then finds the window already gone.
        w.window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["characters"] = double(lib.characters);
    state.counters["blocks"] = blockCount;
}
// With manual time the result is whatever SetIterationTime receives, so each pass of the loop has
// to call it.
BENCHMARK(BM_OpenToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_JumpAndRestoreLine(benchmark::State &state)
{
    ReaderWindow w(library());
    // The first opening is finished before the loop, otherwise its cost would fall on the first
    // jump.
    runUntil([&] { return w.frames > 0 && w.screen()->property("positioned").toBool(); });
    int block = 1200;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QMetaObject::invokeMethod(w.screen(), "jumpTo", Q_ARG(QVariant, block), Q_ARG(QVariant, -0.3));
        w.nextFrame();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        block = block == 1200 ? 300 : 1200; // away and back, so every jump lands somewhere new
    }
    state.counters["visible_blocks"] = visibleBlocks(w);
}
BENCHMARK(BM_JumpAndRestoreLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FontSizeStep(benchmark::State &state)
{
    Library &lib = library();
    ReaderWindow w(lib);
    runUntil([&] { return w.frames > 0 && w.screen()->property("positioned").toBool(); });
    QMetaObject::invokeMethod(w.screen(), "jumpTo", Q_ARG(QVariant, 600), Q_ARG(QVariant, 0.0));
    w.nextFrame();
    double size = 18;
    for (auto _ : state) {
        // The size alternates between 19 and 18, so every step is a real change and makes the text
        // lay out again.
        size = size == 18 ? 19 : 18;
        QElapsedTimer clock;
        clock.start();
        lib.settings->setFontSize(size);
        w.nextFrame();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    // The settings are shared, so the size goes back to 18 for the benchmarks that follow.
    lib.settings->setFontSize(18);
    state.counters["visible_blocks"] = visibleBlocks(w);
}
BENCHMARK(BM_FontSizeStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MemoryWithArticleOpen(benchmark::State &state)
{
    Library &lib = library();
    for (auto _ : state) {
        // This baseline already holds the library and whatever earlier benchmarks left in the
        // process, so reader_MiB can differ between a full run and a run of this benchmark alone.
        const double before = bench::residentMB();
        ReaderWindow w(lib);
        runUntil([&] { return w.frames > 0 && w.screen()->property("positioned").toBool(); });
        QMetaObject::invokeMethod(w.screen(), "jumpTo", Q_ARG(QVariant, 700), Q_ARG(QVariant, 0.0));
        w.nextFrame();
        state.counters["process_MiB"] = bench::residentMB();
        state.counters["reader_MiB"] = bench::residentMB() - before;
    }
}
// A single pass, since memory freed by a first window may stay with the process and be reused by a
// second, which would make the reader look smaller than it is.
BENCHMARK(BM_MemoryWithArticleOpen)->Unit(benchmark::kMillisecond)->Iterations(1);

// 500 highlights spread over the article, their marks recomputed as after an annotations change:
// every stored anchor still matches (the usual case), or one in ten went stale and is searched.
void BM_MarksOf500Highlights(benchmark::State &state)
{
    const ArticleContent &content = library().parsed;
    const bool stale = state.range(0) != 0;
    QList<Highlight> highlights;
    for (int i = 0; highlights.size() < 500; ++i) {
        // 37 and 1,500 have no common factor, so the steps reach every block once before repeating
        // any: 0, 37, 74 and so on, and at i = 41, 1,517 % 1,500 = 17. The highlights end up
        // scattered instead of bunched at the start.
        const qint64 b = (i * 37) % blockCount;
        const QString text = content.blocks.at(b).textOrEmpty();
        // Sixty characters are enough for the range from 10 to 50 used below.
        if (text.size() < 60 || content.blocks.at(b).isMedia())
            continue;
        Highlight h;
        h.id = QStringLiteral("h%1").arg(i);
        h.articleId = QStringLiteral("bench");
        // The anchor covers characters 10 to 50 and the text holds the same 40 characters, so the
        // two agree.
        h.anchor = Anchor{b, 10, b, 50};
        h.text = text.mid(10, 40);
        // Every tenth highlight keeps its text but points two blocks further on, where that text
        // is not expected. With the list at 0, 10, up to 490 entries, that makes 50 stale anchors
        // of 500.
        if (stale && highlights.size() % 10 == 0)
            h.anchor = Anchor{b + 2, 0, b + 2, 40};
        highlights.append(h);
    }
    // As the reader does: the searches of stale anchors are kept between recomputations.
    RefoundAnchors refound;
    // This first computation fills the kept searches outside the loop, so the loop measures only
    // recomputation.
    benchmark::DoNotOptimize(computeMarks(content, content, nullptr, {}, highlights, ReaderTheme::light, &refound));
    for (auto _ : state) {
        BlockMarks marks = computeMarks(content, content, nullptr, {}, highlights, ReaderTheme::light, &refound);
        benchmark::DoNotOptimize(marks);
    }
}
BENCHMARK(BM_MarksOf500Highlights)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first computation with one stale anchor in ten: each is searched over the whole article.
void BM_MarksFirstSearch(benchmark::State &state)
{
    const ArticleContent &content = library().parsed;
    QList<Highlight> highlights;
    // Fifty highlights, all stale: as many as the one in ten of the 500 above.
    for (int i = 0; highlights.size() < 50; ++i) {
        const qint64 b = (i * 37) % blockCount;
        const QString text = content.blocks.at(b).textOrEmpty();
        if (text.size() < 60)
            continue;
        highlights.append(Highlight{QStringLiteral("h%1").arg(i), QStringLiteral("bench"), Anchor{b + 2, 0, b + 2, 40},
            text.mid(10, 40), 0, 0, false});
    }
    for (auto _ : state) {
        // No store of kept searches is passed, so each pass has to search again.
        BlockMarks marks = computeMarks(content, content, nullptr, {}, highlights, ReaderTheme::light);
        benchmark::DoNotOptimize(marks);
    }
    state.counters["searches"] = double(highlights.size());
}
BENCHMARK(BM_MarksFirstSearch)->Unit(benchmark::kMillisecond);


// The annotations of a well-used article: 500 highlights and 200 excerpts spread over it, all in
// place (added once to the shared library; the benchmarks below leave the count as they found it).
void seedAnnotations(Library &lib)
{
    // Highlights already present mean that an earlier benchmark has seeded the library; adding
    // more would change the counts the results are reported with.
    if (!lib.annotations.highlightsOf(QStringLiteral("bench")).isEmpty())
        return;
    const ArticleContent &content = lib.parsed;
    const Work work = lib.annotations.createWork(QStringLiteral("Bench"), CitationStyle::apa);
    int highlights = 0;
    int excerpts = 0;
    // Runs until both quotas are met. While both are open, an even i puts a highlight on
    // characters 10 to 50 and an excerpt on 60 to 110 of the same block, which do not overlap; the
    // minimum of 120 characters leaves room for both.
    for (int i = 0; highlights < 500 || excerpts < 200; ++i) {
        const qint64 b = (i * 37) % blockCount;
        const QString text = content.blocks.at(b).textOrEmpty();
        if (text.size() < 120 || content.blocks.at(b).isMedia())
            continue;
        if (highlights < 500) {
            lib.annotations.addHighlight(QStringLiteral("bench"), Anchor{b, 10, b, 50}, text.mid(10, 40));
            ++highlights;
        }
        if (excerpts < 200 && i % 2 == 0) {
            lib.annotations.saveExcerpt(Anchor{b, 60, b, 110}, QStringLiteral("bench"), text.mid(60, 50), work.id);
            ++excerpts;
        }
    }
}

// One annotations change (a comment edited) with the reader open at block `range(0)`: the time
// until the reader's marks are recomputed and handed to the block views, as the change notifies.
void BM_MarksAfterOneChange(benchmark::State &state)
{
    Library &lib = library();
    seedAnnotations(lib);
    ReaderWindow w(lib);
    runUntil([&] { return w.frames > 0 && w.screen()->property("positioned").toBool(); });
    QMetaObject::invokeMethod(w.screen(), "jumpTo", Q_ARG(QVariant, int(state.range(0))), Q_ARG(QVariant, 0.0));
    w.nextFrame();
    const QString excerpt = lib.annotations.excerptsInArticle(QStringLiteral("bench")).first().id;
    int n = 0;
    for (auto _ : state) {
        // The number makes every comment differ from the last, so each pass is a real change. The
        // event loop is not run between the change and reading the marks, so only work done within
        // these two calls is timed.
        lib.annotations.setComment(excerpt, QStringLiteral("note %1").arg(++n));
        benchmark::DoNotOptimize(w.model()->marks());
    }
    state.counters["marked_blocks"] = double(w.model()->marks().size());
    state.counters["highlights"] = double(lib.annotations.highlightsOf(QStringLiteral("bench")).size());
    state.counters["excerpts"] = double(lib.annotations.excerptsInArticle(QStringLiteral("bench")).size());
}
BENCHMARK(BM_MarksAfterOneChange)->Arg(100)->Arg(1200)->Unit(benchmark::kMillisecond);

// Highlight chosen on a selection in the window, with the reader at block `range(0)`: the time
// until the frame with the new mark is drawn. The highlight is removed again outside the timing.
void BM_HighlightToPaintedMark(benchmark::State &state)
{
    Library &lib = library();
    seedAnnotations(lib);
    ReaderWindow w(lib);
    runUntil([&] { return w.frames > 0 && w.screen()->property("positioned").toBool(); });
    const int block = int(state.range(0));
    QMetaObject::invokeMethod(w.screen(), "jumpTo", Q_ARG(QVariant, block), Q_ARG(QVariant, 0.0));
    w.nextFrame();
    ReaderModel *model = w.model();
    // A paragraph at the top of the view, selected from its 5th to its 25th character.
    qint64 target = block;
    // Moves on from the requested block to one with enough text for the selection, as that block
    // may be a heading or an image. Paragraphs are frequent enough in the generated article for
    // this to stop soon.
    while (lib.parsed.blocks.at(target).textOrEmpty().size() < 60)
        ++target;
    int made = 0; // highlights the action made (each is removed again)
    for (auto _ : state) {
        // The selection is made and its anchors brought up to date before the clock starts,
        // leaving the highlight action and its frame as the timed part.
        model->selection()->press(int(target), 5, false);
        model->selection()->dragTo(int(target), 25);
        QMetaObject::invokeMethod(w.screen(), "updateSelectionAnchors");
        QElapsedTimer clock;
        clock.start();
        model->highlightSelection();
        w.nextFrame();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        // The new highlight is recognised by its exact anchor, 5 to 25; the seeded ones run from
        // 10 to 50 and so are left alone.
        for (const Highlight &h : lib.annotations.highlightsOf(QStringLiteral("bench")))
            if (h.anchor == Anchor{target, 5, target, 25}) {
                lib.annotations.removeHighlight(h.id);
                ++made;
            }
        // Draws the view without the mark, so the next pass starts from a settled window and not
        // from a pending redraw.
        w.nextFrame();
        state.ResumeTiming();
    }
    state.counters["highlights"] = double(lib.annotations.highlightsOf(QStringLiteral("bench")).size());
    // Should equal the number of iterations; a lower figure means some actions made no highlight
    // and their times say nothing about marks.
    state.counters["made"] = made;
}
BENCHMARK(BM_HighlightToPaintedMark)->Arg(100)->Arg(1200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The first search of an article: every block's text folded, then searched ("analise" meets the
// generated "análise").
void BM_FindFirstSearch(benchmark::State &state)
{
    Library &lib = library();
    const auto content = std::make_shared<const ArticleContent>(lib.parsed);
    qsizetype matches = 0;
    for (auto _ : state) {
        const ArticleFinder finder(content);
        matches = finder.find(QStringLiteral("analise")).size();
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = double(matches);
    state.counters["characters"] = double(lib.characters);
}
BENCHMARK(BM_FindFirstSearch)->Unit(benchmark::kMillisecond);

// A further character typed into the open find bar ("interrupt" -> "interrupti", then back outside
// the timing), until the frame with the new matches painted is drawn, at block 600.
void BM_FindTypedCharacterToFrame(benchmark::State &state)
{
    Library &lib = library();
    ReaderWindow w(lib);
    runUntil([&] { return w.frames > 0 && w.screen()->property("positioned").toBool(); });
    QMetaObject::invokeMethod(w.screen(), "jumpTo", Q_ARG(QVariant, 600), Q_ARG(QVariant, 0.0));
    w.nextFrame();
    ReaderFind *find = w.model()->find();
    find->setActive(true);
    find->setQuery(QString::fromUtf8(state.range(0) ? "a" : "interrupt"));
    w.nextFrame();
    const QString longer = QString::fromUtf8(state.range(0) ? "an" : "interrupti");
    const QString shorter = find->query();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        find->setQuery(longer);
        w.nextFrame();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        find->setQuery(shorter);
        w.nextFrame();
        state.ResumeTiming();
    }
    find->setQuery(longer);
    state.counters["matches"] = find->count();
}
// 0: a rare word; 1: "a" -> "an", matches in nearly every block.
BENCHMARK(BM_FindTypedCharacterToFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform when the application object is built, so it has to be set before that.
    // A platform chosen by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The style must be chosen before any QML that uses Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    VelmoTheme::loadFonts();
    VelmoTheme theme(nullptr);
    // Builds the article before any benchmark starts, so none of them bears that cost.
    library();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
