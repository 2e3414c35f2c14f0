// Costs of the reading core on article-sized inputs: finding a selection's anchor next to one
// white-space normalisation pass over the same text, and showing a translated article with marks.

#include "reading/anchor.h"
#include "reading/content.h"
#include "reading/translation.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QStringList>

using namespace velmo;

namespace {

// A vocabulary of made-up words, so that a run of a dozen words occurs once in an article.
QStringList vocabulary(QRandomGenerator &random)
{
    QStringList words;
    for (int i = 0; i < 2000; ++i) {
        QString word;
        const int length = 2 + int(random.bounded(9));
        for (int k = 0; k < length; ++k)
            word += QChar(u'a' + char16_t(random.bounded(26)));
        words.append(word);
    }
    words.append(QStringLiteral("análise")); // accented
    words.append(QStringLiteral("\U0001F600")); // outside the BMP
    return words;
}

// `blocks` body blocks of about `blockLength` code units each: words separated by single spaces,
// with the occasional double space or line break that the converter leaves in.
ArticleContent generateArticle(int blocks, int blockLength, quint32 seed = 7)
{
    QRandomGenerator random(seed);
    const QStringList words = vocabulary(random);
    ArticleContent content;
    for (int b = 0; b < blocks; ++b) {
        QString text;
        text.reserve(blockLength + 16);
        while (text.size() < blockLength) {
            if (!text.isEmpty()) {
                const quint32 roll = random.bounded(40);
                text += roll == 0 ? QStringLiteral("\n") : roll == 1 ? QStringLiteral("  ") : QStringLiteral(" ");
            }
            text += words[random.bounded(words.size())];
        }
        Block block;
        block.index = b;
        block.type = QStringLiteral("paragraph");
        block.weight = text.size();
        block.text = std::move(text);
        content.totalWeight += block.weight;
        content.blocks.append(std::move(block));
    }
    return content;
}

QString flatText(const ArticleContent &content)
{
    QStringList texts;
    for (const Block &block : content.blocks)
        texts.append(block.textOrEmpty());
    return texts.join(QLatin1Char('\n'));
}

// What a reader selects: the end of one block and the start of the next, with a line feed
// between them.
QString selectionAcross(const ArticleContent &content, int block)
{
    const QString &first = *content.blocks[block].text;
    const QString &second = *content.blocks[block + 1].text;
    return first.right(120) + QStringLiteral("\n") + second.left(80);
}

void BM_NormalizeArticle(benchmark::State &state)
{
    const ArticleContent content = generateArticle(500, 600);
    const QString flat = flatText(content);
    for (auto _ : state)
        benchmark::DoNotOptimize(normalize(flat));
    state.counters["chars"] = double(flat.size());
    state.SetBytesProcessed(state.iterations() * flat.size() * qint64(sizeof(QChar)));
}
BENCHMARK(BM_NormalizeArticle)->Unit(benchmark::kMicrosecond);

void BM_AnchorForSelection(benchmark::State &state)
{
    const ArticleContent content = generateArticle(500, 600);
    const QString selection = selectionAcross(content, 311);
    if (!anchorFor(content, selection, 0)) {
        state.SkipWithError("the generated selection was not found");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(anchorFor(content, selection, 0));
    state.counters["chars"] = double(flatText(content).size());
}
BENCHMARK(BM_AnchorForSelection)->Unit(benchmark::kMicrosecond);

// The worst case of the search: a short word found thousands of times.
void BM_AnchorForFrequentText(benchmark::State &state)
{
    const ArticleContent content = generateArticle(500, 600);
    const QString selection = QStringLiteral("a");
    for (auto _ : state)
        benchmark::DoNotOptimize(anchorFor(content, selection, 250));
}
BENCHMARK(BM_AnchorForFrequentText)->Unit(benchmark::kMicrosecond);

// Opening the translation of a 1,000-block article: the translated copy, every highlight moved
// onto the translation, and each block's text cut into painted runs.
void BM_ApplyTranslationWithMarks(benchmark::State &state)
{
    const ArticleContent content = generateArticle(1000, 600, 11);
    ArticleTranslation translation;
    for (const Block &block : content.blocks) {
        const qint64 length = block.text->size();
        QString translated = *block.text;
        translated += QStringLiteral(" tradução");
        const qint64 half = length / 2;
        translation.sentences.append({{0, half, 0, half + 4}, {half, length, half + 4, translated.size()}});
        translation.texts.append(std::move(translated));
    }
    // Three marks on every other block: an excerpt and two overlapping highlights.
    QList<QPair<Anchor, std::optional<QString>>> marks;
    for (qint64 b = 0; b < content.blocks.size(); b += 2) {
        marks.append({Anchor{b, 10, b, 200}, std::nullopt});
        marks.append({Anchor{b, 150, b, 320}, QStringLiteral("h%1").arg(b)});
        marks.append({Anchor{b, 400, b, 480}, QStringLiteral("k%1").arg(b)});
    }

    for (auto _ : state) {
        const ArticleContent shown = translation.apply(content);
        QList<QList<BlockMark>> byBlock(shown.blocks.size());
        for (const auto &[anchor, highlightId] : marks) {
            const Anchor moved = translation.toTranslated(anchor);
            byBlock[moved.startBlock].append({moved.startOffset, moved.endOffset, 0x80FFD54Fu, highlightId});
        }
        qsizetype segments = 0;
        for (qsizetype b = 0; b < shown.blocks.size(); ++b) {
            if (byBlock[b].isEmpty())
                continue;
            segments += segmentMarks(shown.blocks[b].text->size(), byBlock[b]).size();
        }
        benchmark::DoNotOptimize(segments);
    }
    state.counters["marks"] = double(marks.size());
}
BENCHMARK(BM_ApplyTranslationWithMarks)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
