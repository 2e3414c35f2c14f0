// Collections over the generated library of 10,000 articles, offscreen:
// - opening the new-collection sheet (model set up, the checklist over the whole library, the
//   sheet laid out) until its first frame is on screen;
// - one change (a rename) until the cards show it, over the generated 1,000 collections of 20
//   articles and 40 more of 250: the coalesced notification, the save and the offline sync pass it
//   starts, and the recomputation; then the recomputation alone, printed at the end.

#include "collection_sheet_models.h"
#include "collections_view_model.h"
#include "cpu_time.h"
#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "generated_library.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"
#include "theme/velmo_theme.h"
#include "quick_bench.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <cstdio>
#include <functional>

Q_IMPORT_QML_PLUGIN(VelmoPlugin)

using namespace velmo;

namespace {

using bench::runUntil;

// The generated library behind controllers whose server cannot be reached (nothing syncs).
struct Library
{
    QTemporaryDir dir;
    std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(dir.filePath(QStringLiteral("library")));
    std::unique_ptr<LibraryController> controller;
    std::unique_ptr<AnnotationsController> annotations;

    Library()
    {
        velmo::waitFor(store->save(bench::generateLibrary()));
        auto api = std::make_shared<ApiClient>(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("token"));
        controller = std::make_unique<LibraryController>(api, store);
        velmo::waitFor(controller->init());
        annotations = std::make_unique<AnnotationsController>(*controller);
        QCoreApplication::processEvents();
    }
};

Library &library()
{
    static Library l;
    return l;
}

void BM_OpenNewCollectionSheetToFirstFrame(benchmark::State &state)
{
    Library &l = library();
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.loadData("import QtQuick\nimport QtQuick.Templates as T\nimport Velmo\n"
                    "Window { width: 1280; height: 820; visible: true\n"
                    "  property var sheet: null\n"
                    "  function openSheet(library, annotations) {\n"
                    "    const c = Qt.createComponent('qrc:/Velmo/collections/NewCollectionSheet.qml')\n"
                    "    sheet = c.createObject(T.Overlay.overlay, { library: library, annotations: annotations })\n"
                    "    sheet.start('', [])\n"
                    "  }\n"
                    "  function closeSheet() { sheet.close(); sheet = null }\n}\n");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    qint64 frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; });
    runUntil([&] { return frames > 0; });
    for (auto _ : state) {
        const qint64 seen = frames;
        QElapsedTimer clock;
        clock.start();
        QMetaObject::invokeMethod(window, "openSheet",
            Q_ARG(QVariant, QVariant::fromValue<QObject *>(l.controller.get())),
            Q_ARG(QVariant, QVariant::fromValue<QObject *>(l.annotations.get())));
        if (!runUntil([&] { return frames > seen; }))
            state.SkipWithError("no frame");
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        QMetaObject::invokeMethod(window, "closeSheet");
        runUntil([&] { return frames > seen + 3; }, 2000);
    }
}

QList<double> computeOnly; // wall milliseconds
QList<double> computeCpu; // processor milliseconds

void BM_CardsAfterAChange(benchmark::State &state)
{
    Library &l = library();
    const QList<LocalArticlePtr> articles = l.controller->articles();
    QStringList made;
    for (int c = 0; c < 40; ++c) {
        QStringList ids;
        for (int i = 0; i < 250; ++i)
            ids.append(articles[(c * 211 + i * 37) % articles.size()]->meta.id);
        made.append(
            l.annotations->createCollection(QStringLiteral("Collection %1").arg(c), CollectionColor::blue, ids));
    }
    CollectionsViewModel model(static_cast<AppSettings *>(nullptr)); // English
    model.setControllers(l.controller.get(), l.annotations.get());
    int round = 0;
    for (auto _ : state) {
        l.annotations->renameCollection(made.first(), QStringLiteral("Renamed %1").arg(++round));
        QElapsedTimer clock;
        clock.start();
        // The coalesced notification arrives on the next turn of the event loop.
        const QString wanted = QStringLiteral("Renamed %1").arg(round);
        runUntil([&] { return model.cards()->value(made.first(), QStringLiteral("name")).toString() == wanted; });
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    // The computation alone: the cards of the 40 collections from the library, once, after the
    // library writes the renames queued (writes run in call order).
    velmo::waitFor(l.store->save(l.controller->library()));
    for (int i = 0; i < 20; ++i) {
        model.setControllers(nullptr, nullptr);
        QElapsedTimer clock;
        clock.start();
        const double cpu = bench::cpuMs();
        model.setControllers(l.controller.get(), l.annotations.get());
        computeOnly.append(double(clock.nsecsElapsed()) / 1e6);
        computeCpu.append(bench::cpuMs() - cpu);
    }
    for (const QString &id : made)
        l.annotations->deleteCollection(id);
}

} // namespace

BENCHMARK(BM_OpenNewCollectionSheetToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_CardsAfterAChange)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    VelmoTheme::loadFonts();
    VelmoTheme theme(nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!computeOnly.isEmpty()) {
        std::sort(computeOnly.begin(), computeOnly.end());
        std::sort(computeCpu.begin(), computeCpu.end());
        std::printf("cards of 1,040 collections, computation alone: median %.2f ms (processor %.2f ms)\n",
            computeOnly[computeOnly.size() / 2], computeCpu[computeCpu.size() / 2]);
    }
    benchmark::Shutdown();
    return 0;
}
