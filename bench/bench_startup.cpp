// Start-up with a stored library of 10,000 articles and a stored session whose server refuses
// connections (the offline start every laptop knows): the time from creating the settings and the
// application root to the main window's first frame, and to the library being loaded and shown on
// the library screen's shelf.
// Offscreen; each iteration starts from nothing but the files on disk, as a new process would.

#include "app/library_root_model.h"
#include "app/velmo_app.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "library_screen_model.h"
#include "platform/memory_secure_store.h"
#include "platform/qsettings_preferences_store.h"
#include "state/library_controller.h"
#include "state/settings.h"
#include "theme/velmo_theme.h"
#include "quick_bench.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <optional>
#include <random>

Q_IMPORT_QML_PLUGIN(VelmoPlugin)

using namespace velmo;

namespace {

constexpr int articleCount = 10000;

const char *const words[] = {"learning", "deep", "análise", "networks", "ação", "reading", "theory", "model",
                             "café", "systems", "data", "review", "ética", "language", "graph", "neural"};

QString phrase(std::mt19937 &rng, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QString::fromUtf8(words[rng() % std::size(words)]);
    return parts.join(QLatin1Char(' '));
}

// Articles as a long-used library holds them: ready, with a CSL record of about 1 KB, topics,
// reading progress and marks, and a few highlights each.
LocalLibrary generateLibrary()
{
    std::mt19937 rng(7);
    LocalLibrary library;
    for (int i = 0; i < articleCount; ++i) {
        Article a;
        a.id = QStringLiteral("article-%1").arg(i);
        a.filename = QStringLiteral("paper-%1.pdf").arg(i);
        a.title = phrase(rng, 6);
        a.status = ArticleStatus::ready;
        a.createdAt = 1700000000000 + i;
        a.convertedAt = a.createdAt + 10;
        a.publisher = QStringLiteral("Publisher %1").arg(i % 40);
        a.journal = QStringLiteral("Journal %1").arg(i % 120);
        a.topics = {phrase(rng, 1), QStringLiteral("topic %1").arg(i % 50)};
        Json authors = Json::array();
        for (int k = 0; k < 4; ++k)
            authors.push_back({{"family", json::toStd(phrase(rng, 1))}, {"given", json::toStd(phrase(rng, 1))}});
        a.csl = SharedJson(Json{{"type", "article-journal"},
                                {"title", json::toStd(*a.title)},
                                {"author", authors},
                                {"issued", {{"date-parts", Json::array({Json::array({1990 + i % 35})})}}},
                                {"container-title", json::toStd(*a.journal)},
                                {"DOI", "10.1234/velmo." + std::to_string(i)},
                                {"abstract", json::toStd(phrase(rng, 60))}});
        a.cslIncomplete = false;
        auto entry = std::make_shared<LocalArticle>(a);
        entry->progress = Progress{i % 300, i % 1000, (i % 100) / 100.0, a.createdAt + 100};
        entry->mark = ReadingMark{ReadingStates::all[i % 5], a.createdAt + 200, false};
        entry->downloadedConvertedAt = a.convertedAt;
        library.addArticle(entry);
    }
    const Anchor anchor{3, 10, 4, 25};
    for (int i = 0; i < 3 * articleCount; ++i) {
        const QString id = QStringLiteral("highlight-%1").arg(i);
        library.highlights.insert(id, Highlight{id, QStringLiteral("article-%1").arg(i % articleCount), anchor,
                                                phrase(rng, 12), 1, 2, false});
    }
    return library;
}

// An address on this machine where nothing listens: every request is refused at once.
QUrl refusingServer()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

struct Disk
{
    QTemporaryDir dir;
    QString prefsFile = dir.filePath(QStringLiteral("prefs.ini"));
    QString libraryDir = dir.filePath(QStringLiteral("library"));

    Disk()
    {
        LocalStore store(libraryDir);
        velmo::waitFor(store.save(generateLibrary()));
        // The stored session: the address in the preferences, the token in the secure store (made
        // per iteration, in memory: the key ring is not what is measured).
        auto prefs = QSettingsPreferencesStore::openFile(prefsFile);
        prefs->setString(SettingsKeys::serverUrl, refusingServer().toString());
    }
};

Disk &disk()
{
    static Disk d;
    return d;
}

using bench::findItem;
using bench::runUntil;

// The library, once it is loaded and the library screen's grid holds all its articles.
LibraryController *loadedLibrary(QQuickWindow *window)
{
    QQuickItem *item = findItem(window->contentItem(), QStringLiteral("library-root"));
    auto *root = item ? item->property("model").value<LibraryRootModel *>() : nullptr;
    if (!root || !root->library() || root->library()->articles().size() != articleCount)
        return nullptr;
    QQuickItem *screen = findItem(window->contentItem(), QStringLiteral("library-screen"));
    auto *shelf = screen ? screen->property("model").value<LibraryScreenModel *>() : nullptr;
    QQuickItem *grid = findItem(window->contentItem(), QStringLiteral("shelf-grid"));
    if (!shelf || shelf->shelf()->count() != articleCount || !grid || grid->property("count").toInt() != articleCount)
        return nullptr;
    return root->library();
}

void BM_StartUpOffline(benchmark::State &state)
{
    Disk &files = disk();
    double firstFrameMs = 0;
    double readyMs = 0;
    double shownMs = 0;
    for (auto _ : state) {
        auto secure = std::make_shared<MemorySecureStore>();
        velmo::waitFor(secure->write(QStringLiteral("token"), QStringLiteral("stored-token")));
        auto prefs = QSettingsPreferencesStore::openFile(files.prefsFile);

        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<AppSettings> settings =
            velmo::waitFor(AppSettings::load(prefs, secure, AppSettings::defaultAuthApiFactory()));
        auto store = std::make_shared<LocalStore>(files.libraryDir);
        auto root = std::make_unique<VelmoApp>(*settings, store);
        auto engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        root->attachEngine(engine.get());
        engine->load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
        auto *window = engine->rootObjects().isEmpty() ? nullptr
                                                        : qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        if (!window) {
            state.SkipWithError("the main window did not load");
            return;
        }
        root->start();

        std::optional<qint64> firstFrame;
        std::optional<qint64> ready;
        std::optional<qint64> shown;
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            const qint64 at = clock.nsecsElapsed();
            if (!firstFrame)
                firstFrame = at;
            if (ready && !shown)
                shown = at;
        });
        const bool finished = runUntil([&] {
            if (!ready && loadedLibrary(window)) {
                ready = clock.nsecsElapsed();
                window->update();
            }
            return firstFrame && ready && shown;
        });
        if (!finished) {
            state.SkipWithError(!firstFrame ? "the window never showed a frame"
                                : !ready    ? "the library did not open"
                                            : "no frame after the library opened");
            return;
        }
        state.SetIterationTime(double(*shown) / 1e9);
        firstFrameMs += double(*firstFrame) / 1e6;
        readyMs += double(*ready) / 1e6;
        shownMs += double(*shown) / 1e6;

        root->stop();
        engine.reset();
        root.reset();
        // Let the library root's controllers finish their offline sync and go.
        runUntil([] { return false; }, 300);
        settings.reset();
    }
    const double n = double(state.iterations());
    state.counters["first_frame_ms"] = firstFrameMs / n;
    state.counters["library_loaded_ms"] = readyMs / n;
    state.counters["library_shown_ms"] = shownMs / n;
    state.counters["articles"] = articleCount;
}

} // namespace

// Registered first so that it runs first: one start in a fresh process, where QML types and the
// typefaces' glyphs are loaded for the first time. The second measures starts once they are warm.
BENCHMARK(BM_StartUpOffline)->Name("BM_StartUpOffline/cold")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_StartUpOffline)->Name("BM_StartUpOffline/warm")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    VelmoTheme::loadFonts();
    VelmoTheme theme(nullptr);
    disk();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
