// Translation from end to end, offline: a generated English PDF goes to the in-process server
// through the client's library controller, is converted, translated by Apertium on request
// (`requestTranslation`), downloaded by the sync, and read through the reading core, with offsets
// and anchors mapped both ways.

#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "pdf_samples.h"
#include "reading/content.h"
#include "reading/translation.h"
#include "server_fixture.h"
#include "state/library_controller.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using namespace std::chrono_literals;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestTranslationEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void translatesThroughTheClient()
    {
        test::ServerFixture server;
        const test::Account account = server.signUp(QStringLiteral("ana@example.org"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("reading.pdf"));
        {
            QFile file(pdf);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(test::makeArticlePdf());
        }
        auto api = std::make_shared<ApiClient>(QUrl(server.baseUrl()), account.access);
        auto store = std::make_shared<LocalStore>(dir.filePath(QStringLiteral("library")));
        LibraryController controller(api, store);
        velmo::waitFor(controller.init());
        QVERIFY(velmo::waitFor(controller.importFiles({{pdf, QStringLiteral("reading.pdf")}})).rejected.isEmpty());

        // Sync until the converted content is on disk.
        LocalArticlePtr entry;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                velmo::waitFor(controller.sync());
                const QList<LocalArticlePtr> all = controller.articles();
                entry = all.isEmpty() ? nullptr : all.first();
                return entry && entry->downloadedConvertedAt.has_value();
            }(),
            120000);
        const QString id = entry->meta.id;
        const std::optional<QString> refused = velmo::waitFor(controller.requestTranslation(id));
        QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
        QVERIFY(controller.byId(id)->meta.translation.isWorking());

        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                velmo::waitFor(controller.sync());
                const LocalArticlePtr now = controller.byId(id);
                return now && now->downloadedTranslatedAt.has_value();
            }(),
            120000);
        entry = controller.byId(id);
        QVERIFY(entry->meta.translation.isReady());
        QCOMPARE(entry->downloadedTranslatedAt, entry->meta.translation.translatedAt);

        const ArticleContent content = ArticleContent::parse(readAll(store->contentFile(id)));
        const ArticleTranslation translation = ArticleTranslation::parse(readAll(store->translationFile(id)));
        QVERIFY(translation.matchesConversion(entry->downloadedConvertedAt));
        const ArticleContent shown = translation.apply(content);
        QCOMPARE(shown.blocks.size(), content.blocks.size());

        // The first body paragraph with two sentences or more.
        qint64 block = -1;
        for (qsizetype i = 0; i < content.blocks.size() && block < 0; ++i)
            if (content.blocks[i].type == QLatin1String("paragraph") && translation.sentences.value(i).size() >= 2
                && translation.texts[i])
                block = i;
        QVERIFY2(block >= 0, "no paragraph of two sentences");
        const QString original = content.blocks[block].textOrEmpty();
        const QString translated = shown.blocks[block].textOrEmpty();
        QVERIFY(original != translated);
        qInfo().noquote() << "original:  " << original.left(300);
        qInfo().noquote() << "translated:" << translated.left(300);

        // Every sentence start maps onto its translation's start and back.
        for (const AlignedSentence &s : translation.sentences[block]) {
            QCOMPARE(translation.toTranslatedOffset(block, s.originalStart), s.translatedStart);
            QCOMPARE(translation.toOriginalOffset(block, s.translatedStart), s.originalStart);
        }
        // A word picked in the second translated sentence saves the whole second original sentence.
        const AlignedSentence second = translation.sentences[block][1];
        const qint64 inside = second.translatedStart + (second.translatedEnd - second.translatedStart) / 2;
        const Anchor picked{block, inside, block, inside + 1};
        const Anchor saved = translation.toOriginal(picked, content, true);
        QCOMPARE(saved.startOffset, second.originalStart);
        QCOMPARE(original.mid(saved.startOffset, saved.endOffset - saved.startOffset),
            original.mid(second.originalStart, second.originalEnd - second.originalStart).trimmed());
        // And a highlight of that original sentence lands inside the translated one.
        const Anchor painted = translation.toTranslated(saved);
        QVERIFY(painted.startOffset >= second.translatedStart);
        QVERIFY(painted.endOffset <= second.translatedEnd);
        QVERIFY(painted.endOffset > painted.startOffset);
        controller.dispose();
    }
};

QTEST_MAIN(TestTranslationEndToEnd)
#include "tst_translation_end_to_end.moc"
