/*
 * Repairs words of the pivot language left over in a Portuguese translation. edit() walks over the
 * runs of letters in a text and hands each to editWord(), which tries the pivot's fixed table,
 * then leaves short or known Portuguese words alone, and last tries the pivot's suffix rules in
 * order. The word lists are read once, in the constructor, and the const methods only search them.
 * A pivot name without a table or rules gets its text back unchanged.
 */
#include "translation/post_edit.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace velmo::server {

namespace {

// One suffix replacement: a lower-case word that ends in `from` gets `to` in its place.
struct Rule
{
    const char16_t *from;
    const char16_t *to;
    // Endings no Portuguese word has ("-ció", "-ància", "-ción"): the new word is taken even when the
    // word lists lack it, as they lack most technical words ("autocorrelação").
    bool strong = false;
};

// Pivot words no suffix rule turns into Portuguese, found in the evaluation's output.
const QHash<QString, QString> &tableOf(const QString &pivot)
{
    // Keys must be lower case, because editWord() looks up the lowered word. The table is asked
    // before the word lists, so a key is replaced even if it is also a Portuguese word.
    static const QHash<QString, QString> catalan{
        {u"lineal"_qs, u"linear"_qs}, {u"lineals"_qs, u"lineares"_qs}, {u"lineais"_qs, u"lineares"_qs},
        {u"nexe"_qs, u"ligação"_qs},
        {u"fitat"_qs, u"ajustado"_qs}, {u"fitats"_qs, u"ajustados"_qs}, {u"canonades"_qs, u"tubulações"_qs},
        {u"espaiar"_qs, u"espaçar"_qs}, {u"reptes"_qs, u"desafios"_qs}, {u"reptos"_qs, u"desafios"_qs},
        {u"grafs"_qs, u"grafos"_qs}, {u"fondària"_qs, u"profundidade"_qs}, {u"apropament"_qs, u"abordagem"_qs},
        {u"apropaments"_qs, u"abordagens"_qs}, {u"tamís"_qs, u"peneira"_qs}, {u"encasta"_qs, u"incorpora"_qs},
        {u"ombrejar"_qs, u"sombrear"_qs}, {u"reproduïbles"_qs, u"reprodutíveis"_qs}, {u"sandvitx"_qs, u"sanduíche"_qs},
        {u"reixat"_qs, u"grade"_qs}, {u"punters"_qs, u"ponteiros"_qs}, {u"idiosincràtica"_qs, u"idiossincrática"_qs},
        {u"fidedigne"_qs, u"fidedigno"_qs}, {u"sincer"_qs, u"sincero"_qs}, {u"pára"_qs, u"para"_qs},
    };
    static const QHash<QString, QString> spanish{
        {u"riñas"_qs, u"brigas"_qs}, {u"plantilla"_qs, u"modelo"_qs}, {u"reptos"_qs, u"desafios"_qs},
        {u"acaece"_qs, u"acontece"_qs}, {u"acaecido"_qs, u"acontecido"_qs}, {u"reseñas"_qs, u"resenhas"_qs},
        {u"tamiz"_qs, u"peneira"_qs}, {u"sobrantes"_qs, u"restantes"_qs}, {u"complexión"_qs, u"compleição"_qs},
    };
    static const QHash<QString, QString> galician{
        {u"lineal"_qs, u"linear"_qs}, {u"ligazón"_qs, u"ligação"_qs}, {u"tubaxes"_qs, u"tubulações"_qs},
        {u"ficheiros"_qs, u"arquivos"_qs}, {u"ancha"_qs, u"ampla"_qs},
    };
    // Static like the others, since the caller gets a reference that must outlive the call.
    static const QHash<QString, QString> none;
    return pivot == QLatin1String("catalan") ? catalan : pivot == QLatin1String("spanish") ? spanish
         : pivot == QLatin1String("galician") ? galician : none;
}

const QList<Rule> &rulesOf(const QString &pivot)
{
    // Order matters, as the first accepted rule wins. "adaptat" meets "tat" first, but "adapdade"
    // is not a word, so the search goes on to "at" and gives "adaptado" if that is listed.
    static const QList<Rule> catalan{
        {u"cions", u"ções", true}, {u"ció", u"ção", true}, {u"sions", u"sões", true}, {u"sió", u"são", true},
        {u"àncies", u"âncias", true}, {u"ància", u"ância", true}, {u"ències", u"ências", true},
        {u"ència", u"ência", true}, {u"tats", u"dades"}, {u"tat", u"dade"},
        {u"ius", u"ivos"}, {u"iu", u"ivo"}, {u"ics", u"icos"}, {u"ic", u"ico"}, {u"bles", u"veis"}, {u"ble", u"vel"},
        {u"ant", u"ando"}, {u"ent", u"endo"}, {u"eix", u"ece"}, {u"ats", u"ados"}, {u"at", u"ado"}, {u"ós", u"oso"},
        {u"ment", u"mente"}, {u"itzar", u"izar"}, {u"itza", u"iza"},
    };
    static const QList<Rule> spanish{
        {u"ciones", u"ções", true}, {u"ción", u"ção", true}, {u"siones", u"sões", true}, {u"sión", u"são", true},
        {u"dad", u"dade"}, {u"bles", u"veis"}, {u"ble", u"vel"},
    };
    static const QList<Rule> galician{
        {u"cións", u"ções", true}, {u"ción", u"ção", true}, {u"sións", u"sões", true}, {u"sión", u"são", true},
        {u"bles", u"veis"},
        {u"beis", u"veis"}, {u"bel", u"vel"}, {u"ble", u"vel"},
    };
    static const QList<Rule> none;
    return pivot == QLatin1String("catalan") ? catalan : pivot == QLatin1String("spanish") ? spanish
         : pivot == QLatin1String("galician") ? galician : none;
}

// The case of `model` on `word`: all capitals, a first capital, or as it is.
QString caseLike(const QString &word, const QString &model)
{
    // A single capital letter does not count as all capitals. "PERMUTACIÓN" leads to "PERMUTAÇÃO",
    // and "Permutación" to "Permutação".
    if (model.size() > 1 && model == model.toUpper())
        return word.toUpper();
    if (!model.isEmpty() && model.front().isUpper())
        return word.left(1).toUpper() + word.mid(1);
    return word;
}

} // namespace

PostEditor::PostEditor(const QString &pivot, const QStringList &wordLists)
    : m_pivot(pivot)
{
    // A file that cannot be opened is skipped without an error. With no words loaded,
    // isPortuguese() is false for every word, and only the table and the strong rules still change
    // text.
    for (const QString &path : wordLists) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                m_words.push_back(QString::fromUtf8(line).toLower().toStdString());
    }
    // isPortuguese() does a binary search, which needs this order; a word found in several lists
    // is kept once.
    std::sort(m_words.begin(), m_words.end());
    m_words.erase(std::unique(m_words.begin(), m_words.end()), m_words.end());
}

QStringList PostEditor::systemWordLists()
{
    return {QStringLiteral("/usr/share/dict/brazilian"), QStringLiteral("/usr/share/dict/portuguese")};
}

// The caller must lower the word first: the stored words are lower case and the comparison is
// exact.
bool PostEditor::isPortuguese(const QString &lowerWord) const
{
    return std::binary_search(m_words.begin(), m_words.end(), lowerWord.toStdString());
}

QString PostEditor::editWord(const QString &word) const
{
    const QString lower = word.toLower();
    if (const auto &table = tableOf(m_pivot); table.contains(lower))
        return caseLike(table.value(lower), word);
    // This check has to come before the rules, or a correct Portuguese word with a matching ending
    // could be rewritten.
    if (lower.size() < 4 || isPortuguese(lower))
        return word;
    for (const Rule &rule : rulesOf(m_pivot)) {
        const QString from = QString::fromUtf16(rule.from);
        if (!lower.endsWith(from))
            continue;
        const QString candidate = lower.left(lower.size() - from.size()) + QString::fromUtf16(rule.to);
        // A refused weak rule does not end the search; later rules still get their turn. For
        // "Autocorrelació" the strong rule "ció" cuts 14 letters to the 11 of "autocorrela", adds
        // "ção" and restores the capital.
        if (rule.strong || isPortuguese(candidate))
            return caseLike(candidate, word);
    }
    return word;
}

QString PostEditor::edit(const QString &text) const
{
    // Only letters form a word, so digits, punctuation and a placeholder such as "⟦0⟧" are copied
    // as they are, and a hyphenated word is edited part by part.
    static const QRegularExpression word(QStringLiteral("\\p{L}+"), QRegularExpression::UseUnicodePropertiesOption);
    QString out;
    qsizetype at = 0;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        out += editWord(m.captured());
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

} // namespace velmo::server
