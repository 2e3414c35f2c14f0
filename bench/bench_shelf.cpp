// The library screen over a generated library of 10,000 articles, offscreen: from a ready
// controller to the screen's first frame; a sync pass that changes 50 articles, from the change to
// the next frame (rows are updated by id, so the cost follows the 50 changes and the delegates on
// screen, not the 10,000); a filter keystroke to the next frame; and the process's peak memory
// after scrolling the whole grid with a cover for every article.

#include "cover_image_provider.h"
#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "generated_library.h"
#include "library_screen_model.h"
#include "quick_bench.h"
#include "shelf_model.h"
#include "state/library_controller.h"
#include "theme/velmo_theme.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QWheelEvent>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VelmoPlugin)

using namespace velmo;

namespace {

using bench::findItem;
using bench::runUntil;

const char *const writeShelfFlag = "--write-shelf";

// Writes the generated library into `folder`, with a cover for every article (one picture written
// 10,000 times). Runs in a child process: see bench::prepareInChild.
int writeShelf(const QString &folder)
{
    QImage cover(600, 810, QImage::Format_RGB32);
    for (int y = 0; y < cover.height(); ++y)
        for (int x = 0; x < cover.width(); ++x)
            cover.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    cover.save(&buffer, "JPEG", 85);
    LocalStore store(folder);
    LocalLibrary library = bench::generateLibrary();
    for (const auto &[id, entry] : library.articles) {
        QDir().mkpath(store.articleDir(id));
        QFile file(store.coverFile(id));
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
            return 1;
        entry->downloadedCoverAt = 1;
    }
    velmo::waitFor(store.save(library));
    return 0;
}

// The library written by a child process, and a controller over it whose server cannot be
// reached (nothing syncs while measuring).
struct Shelf
{
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("library"));
    std::shared_ptr<LocalStore> store;
    std::unique_ptr<LibraryController> controller;

    Shelf()
    {
        if (!bench::prepareInChild(QString::fromLatin1(writeShelfFlag), folder))
            qFatal("bench_shelf: the library could not be written");
        store = std::make_shared<LocalStore>(folder);
        auto api = std::make_shared<ApiClient>(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("token"));
        controller = std::make_unique<LibraryController>(api, store);
        velmo::waitFor(controller->init());
        QCoreApplication::processEvents();
    }
};

Shelf &shelf()
{
    static Shelf s;
    return s;
}

// The library screen in its own window, over the shared controller.
struct Screen
{
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
    QQuickWindow *window = nullptr;
    LibraryScreenModel *model = nullptr;
    qint64 frames = 0;

    explicit Screen(const QByteArray &view = "grid")
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->loadData("import QtQuick\nimport Velmo\nWindow { width: 1280; height: 820; visible: true\n"
                         "  LibraryScreen { anchors.fill: parent; wide: true } }");
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().value(0));
        QQuickItem *screen = window ? findItem(window->contentItem(), QStringLiteral("library-screen")) : nullptr;
        if (!screen)
            qFatal("bench_shelf: the library screen did not load");
        model = screen->property("model").value<LibraryScreenModel *>();
        model->setViewMode(QString::fromLatin1(view));
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] { ++frames; });
    }
    // Waits for the frame after now.
    bool nextFrame()
    {
        const qint64 seen = frames;
        window->update();
        return runUntil([&] { return frames > seen; });
    }
};

void BM_ReadyControllerToFirstFrame(benchmark::State &state)
{
    Shelf &s = shelf();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        Screen screen;
        screen.model->setControllers(s.controller.get(), nullptr);
        const bool shown = runUntil(
            [&] { return screen.frames > 0 && findItem(screen.window->contentItem(), QStringLiteral("shelf-grid")); });
        if (!shown || !screen.nextFrame()) {
            state.SkipWithError("the shelf never showed");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["articles"] = double(s.controller->articles().size());
}

void BM_SyncOf50ToNextFrame(benchmark::State &state)
{
    Shelf &s = shelf();
    Screen screen;
    screen.model->setControllers(s.controller.get(), nullptr);
    screen.nextFrame();
    const QList<LocalArticlePtr> articles = s.controller->articles();
    int round = 0;
    qint64 modelSignals = 0;
    QObject::connect(screen.model->shelf(), &QAbstractItemModel::dataChanged, screen.window, [&] { ++modelSignals; });
    for (auto _ : state) {
        ++round;
        QElapsedTimer clock;
        clock.start();
        // What a pass does to 50 articles: new server records (title, state) on entries spread
        // over the whole library, the first ones on screen.
        for (int i = 0; i < 50; ++i) {
            const LocalArticlePtr &entry = articles.at((i * 197) % articles.size());
            entry->meta.title = QStringLiteral("Changed %1 %2").arg(round).arg(i);
            entry->mark = ReadingMark{ReadingStates::all[(round + i) % 5], round, false};
            s.controller->library().noteChanged(entry->meta.id);
            s.controller->notifyListeners();
        }
        if (!screen.nextFrame()) {
            state.SkipWithError("no frame");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["row_updates_per_pass"] = double(modelSignals) / double(state.iterations());
}

void BM_FilterKeystrokeToNextFrame(benchmark::State &state)
{
    Shelf &s = shelf();
    Screen screen;
    screen.model->setControllers(s.controller.get(), nullptr);
    screen.nextFrame();
    const QStringList typing{QStringLiteral("d"), QStringLiteral("de"), QStringLiteral("dee"), QStringLiteral("deep"),
        QStringLiteral("deep "), QStringLiteral("deep l"), QStringLiteral("deep"), QString()};
    qsizetype shownAfter = 0;
    int step = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        screen.model->setQueryText(typing.at(step++ % typing.size()));
        if (!screen.nextFrame()) {
            state.SkipWithError("no frame");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        shownAfter += screen.model->shelf()->count();
    }
    state.counters["rows_shown_avg"] = double(shownAfter) / double(state.iterations());
}

// One touchpad gesture over `at` that moves the content up by about `pixels`: a begin, updates of
// 40 pixels stamped 16 ms apart, an end, delivered to the window as the platform does.
void swipeUp(QQuickWindow *window, QPointF at, double pixels)
{
    static ulong stamp = 100000;
    const auto send = [&](QPoint delta, Qt::ScrollPhase phase) {
        QWheelEvent event(at, window->mapToGlobal(at), delta, delta * 3, Qt::NoButton, Qt::NoModifier, phase, false,
            Qt::MouseEventSynthesizedBySystem);
        event.setTimestamp(stamp += 16);
        QCoreApplication::sendEvent(window, &event);
    };
    send({}, Qt::ScrollBegin);
    for (double moved = 0; moved < pixels; moved += 40)
        send(QPoint(0, -40), Qt::ScrollUpdate);
    send({}, Qt::ScrollEnd);
}

// Scrolls the grid from the first to the last row, one screen at a time by touchpad gestures on the
// window, waiting at each stop until the covers on screen have been decoded; reports the process's
// peak resident memory.
void BM_ScrollWholeGridPeakMemory(benchmark::State &state)
{
    Shelf &s = shelf();
    for (auto _ : state) {
        Screen screen;
        screen.model->setControllers(s.controller.get(), nullptr);
        screen.nextFrame();
        auto *grid = qobject_cast<QQuickItem *>(findItem(screen.window->contentItem(), QStringLiteral("shelf-grid")));
        state.counters["rss_before_scroll_MB"] = bench::residentMB();
        QElapsedTimer clock;
        clock.start();
        int stops = 0;
        while (true) {
            const double contentHeight = grid->property("contentHeight").toDouble();
            const double y = grid->property("contentY").toDouble();
            const double originY = grid->property("originY").toDouble();
            if (y + grid->height() >= originY + contentHeight)
                break;
            swipeUp(screen.window, grid->mapToScene(QPointF(grid->width() / 2, grid->height() / 2)), grid->height());
            runUntil([grid] { return !grid->property("moving").toBool(); }, 5000);
            if (grid->property("contentY").toDouble() <= y) {
                state.SkipWithError("the grid did not move");
                return;
            }
            screen.nextFrame();
            runUntil([] { return CoverImageProvider::decodePool()->activeThreadCount() == 0; }, 5000);
            screen.nextFrame();
            ++stops;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.counters["screens_scrolled"] = stops;
    }
    state.counters["rss_after_scroll_MB"] = bench::residentMB();
    state.counters["peak_rss_MB"] = bench::peakResidentMB();
}

} // namespace

BENCHMARK(BM_ReadyControllerToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SyncOf50ToNextFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_FilterKeystrokeToNextFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(24);
BENCHMARK(BM_ScrollWholeGridPeakMemory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], writeShelfFlag) == 0) {
        QCoreApplication app(argc, argv);
        return writeShelf(QString::fromLocal8Bit(argv[2]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    VelmoTheme::loadFonts();
    VelmoTheme theme(nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
