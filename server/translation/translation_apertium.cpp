// The Apertium engine: a chain of `apertium` child processes in null-flush mode, one sentence per
// NUL-terminated piece, so that every sentence comes back as exactly one piece.

#include "translation/translation_engine.h"

#include "translation/post_edit.h"

#include <QCoroFuture>
#include <QCoroProcess>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QtConcurrent>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace velmo::server {

namespace {

// Characters with a meaning in Apertium's stream format; a backslash makes them plain text.
bool isStreamSpecial(QChar c)
{
    switch (c.unicode()) {
    case u'\\':
    case u'[':
    case u']':
    case u'^':
    case u'$':
    case u'/':
    case u'<':
    case u'>':
    case u'@':
    case u'{':
    case u'}':
        return true;
    default:
        return false;
    }
}

QString escapePiece(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c.unicode() == 0 || c == u'\n' || c == u'\r')
            out += u' ';
        else if (c == u'~')
            out += QStringLiteral("[~]"); // dropped even when escaped; a format block passes through
        else {
            if (isStreamSpecial(c))
                out += u'\\';
            out += c;
        }
    }
    return out;
}

// A translated piece as text: escapes and the brackets of format blocks removed, the marks Apertium leaves on words it
// could not handle ("#" for a failed generation, "@" for a word missing from a dictionary, "*" for an unknown one)
// dropped unless the original had such a character, and runs of blanks made one.
QString cleanPiece(const QString &translated, const QString &original)
{
    QString out;
    out.reserve(translated.size());
    for (qsizetype i = 0; i < translated.size(); ++i) {
        const QChar c = translated[i];
        if (c == u'\\' && i + 1 < translated.size()) {
            out += translated[++i];
            continue;
        }
        if (c == u'[' || c == u']') // the brackets of a format block
            continue;
        if ((c == u'#' || c == u'@' || c == u'*') && !original.contains(c))
            continue;
        if (c == u' ' && out.endsWith(u' '))
            continue;
        out += c;
    }
    return out.trimmed();
}

class ApertiumEngine final : public TranslationEngine
{
public:
    explicit ApertiumEngine(ApertiumSettings settings)
        : m_settings(std::move(settings))
    { }

    ~ApertiumEngine() override
    {
        // Pipelines still running belong to a server that is going away.
        // Their jobs never resume: nothing is left to answer them.
        for (const QPointer<QProcess> &p : std::as_const(m_running)) {
            if (p) {
                QObject::disconnect(p, nullptr, nullptr, nullptr);
                killGroup(*p);
            }
        }
        delete m_owner;
    }

    QString name() const override { return QStringLiteral("apertium"); }

    bool isAvailable(QString *why) const override
    {
        if (QStandardPaths::findExecutable(m_settings.program).isEmpty()
            && !QFileInfo(m_settings.program).isExecutable()) {
            if (why)
                *why = QStringLiteral("the program %1 is not installed").arg(m_settings.program);
            return false;
        }
        for (const QString &mode : m_settings.route.fromEnglish + QStringList{QStringLiteral("es-pt_BR")}) {
            if (!QFileInfo::exists(modeFile(mode))) {
                if (why)
                    *why = QStringLiteral("the Apertium mode %1 is not installed").arg(mode);
                return false;
            }
        }
        return true;
    }

    bool supports(const QString &language) const override { return !modesFor(language).isEmpty(); }

    QCoro::Task<QList<QStringList>> translate(
        QList<QStringList> batches, QString language, std::chrono::milliseconds limit) override
    {
        const QStringList modes = modesFor(language);
        if (modes.isEmpty())
            throw TranslationFailure(QStringLiteral("translation_not_configured"),
                QStringLiteral("Apertium cannot translate from %1").arg(language));
        qsizetype count = 0;
        QByteArray input;
        for (const QStringList &batch : std::as_const(batches)) {
            for (const QString &piece : batch) {
                // The line break keeps a final full stop from being held back until the next piece.
                input += escapePiece(piece).toUtf8();
                input += "\n";
                input += '\0';
                ++count;
            }
        }
        if (count == 0)
            co_return batches;

        // One process per mode, each reading the one before; the first gets the text, the last answers.
        QList<QProcess *> chain;
        for (const QString &mode : modes) {
            auto *p = new QProcess(m_owner);
            p->setProgram(m_settings.program);
            p->setArguments(
                {QStringLiteral("-u"), QStringLiteral("-z"), QStringLiteral("-f"), QStringLiteral("none"), mode});
            // Its own process group, so that a time-out ends the whole pipeline the script starts.
            p->setChildProcessModifier([] { ::setpgid(0, 0); });
            if (!chain.isEmpty())
                chain.last()->setStandardOutputProcess(p);
            chain.append(p);
            m_running.append(p);
        }
        for (QProcess *p : chain)
            p->start();
        QProcess *first = chain.first();
        QProcess *last = chain.last();
        first->write(input);
        first->closeWriteChannel();

        const QPointer<QProcess> alive(last);
        QCoro::Task<bool> waiting = qCoro(last).waitForFinished(limit);
        const bool finished = co_await std::move(waiting);
        if (!alive) // the engine went away
            throw TranslationFailure(QStringLiteral("translation_unavailable"), QStringLiteral("server stopping"));
        QString failure;
        for (QProcess *p : std::as_const(chain))
            if (p->error() == QProcess::FailedToStart)
                failure = QStringLiteral("cannot start %1").arg(m_settings.program);
        if (!failure.isEmpty()) {
        } else if (!finished) {
            failure = QStringLiteral("Apertium took longer than %1 s").arg(limit.count() / 1000.0);
        } else {
            for (QProcess *p : std::as_const(chain)) {
                if (p->state() != QProcess::NotRunning) {
                    QCoro::Task<bool> ending = qCoro(p).waitForFinished(std::chrono::seconds(5));
                    co_await std::move(ending);
                }
                if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
                    failure = QStringLiteral("Apertium failed: %1")
                                  .arg(QString::fromUtf8(p->readAllStandardError()).trimmed().left(300));
            }
        }
        const QByteArray output = last->readAllStandardOutput();
        for (QProcess *p : std::as_const(chain)) {
            killGroup(*p);
            m_running.removeAll(p);
            p->deleteLater();
        }
        if (!failure.isEmpty())
            throw TranslationFailure(QStringLiteral("translation_unavailable"), failure);

        // Every piece comes back followed by a NUL; the processes add a few more at the end.
        const QList<QByteArray> pieces = output.split('\0');
        if (pieces.size() < count)
            throw TranslationFailure(QStringLiteral("translation_unavailable"),
                QStringLiteral("Apertium answered %1 of %2 sentences").arg(pieces.size()).arg(count));
        const QPointer<QObject> owner(m_owner);
        QCoro::Task<std::shared_ptr<const PostEditor>> editing = postEditorFor(language);
        const std::shared_ptr<const PostEditor> editor = co_await std::move(editing);
        if (!owner)
            throw TranslationFailure(QStringLiteral("translation_unavailable"), QStringLiteral("server stopping"));
        QList<QStringList> out;
        qsizetype next = 0;
        for (const QStringList &batch : std::as_const(batches)) {
            QStringList translated;
            for (qsizetype i = 0; i < batch.size(); ++i)
                translated.append(editor->edit(cleanPiece(QString::fromUtf8(pieces[next++]), batch[i])));
            out.append(translated);
        }
        co_return out;
    }

private:
    // The post-editor of the pivot language the text went through, its word lists read once, off
    // the event loop.
    QCoro::Task<std::shared_ptr<const PostEditor>> postEditorFor(const QString &language)
    {
        const QString pivot = language == QLatin1String("en") ? m_settings.route.name : QStringLiteral("spanish");
        const auto known = m_editors.constFind(pivot);
        if (known != m_editors.cend())
            co_return *known;
        QFuture<std::shared_ptr<const PostEditor>> loading = QtConcurrent::run([pivot] {
            return std::shared_ptr<const PostEditor>(std::make_shared<PostEditor>(pivot, PostEditor::systemWordLists()));
        });
        const QPointer<QObject> owner(m_owner);
        std::shared_ptr<const PostEditor> editor = co_await loading;
        if (owner) // else the engine went away meanwhile
            m_editors.insert(pivot, editor);
        co_return editor;
    }

    QString modeFile(const QString &mode) const { return m_settings.modesDir + u'/' + mode + QStringLiteral(".mode"); }

    QStringList modesFor(const QString &language) const
    {
        if (language == QLatin1String("en"))
            return m_settings.route.fromEnglish;
        if (language == QLatin1String("es"))
            return {QStringLiteral("es-pt_BR")};
        return {};
    }

    static void killGroup(QProcess &p)
    {
        const qint64 pid = p.processId();
        if (pid > 0 && p.state() != QProcess::NotRunning)
            ::kill(-pid_t(pid), SIGKILL);
        p.kill();
    }

    ApertiumSettings m_settings;
    QHash<QString, std::shared_ptr<const PostEditor>> m_editors; // by pivot language
    QObject *m_owner = new QObject;
    QList<QPointer<QProcess>> m_running;
};

} // namespace

const QList<ApertiumRoute> &apertiumRoutes()
{
    // Catalan first: measured on academic English (tools/translation, BM_TranslationQuality) it
    // scores best (chrF and BLEU) and leaves the fewest English words; Spanish is close; Galician's
    // second stage writes European Portuguese.
    static const QList<ApertiumRoute> routes{
        {QStringLiteral("catalan"), {QStringLiteral("eng-cat"), QStringLiteral("cat-por_BR")}},
        {QStringLiteral("spanish"), {QStringLiteral("eng-spa"), QStringLiteral("es-pt_BR")}},
        {QStringLiteral("galician"), {QStringLiteral("en-gl"), QStringLiteral("gl-pt")}},
    };
    return routes;
}

std::optional<ApertiumRoute> apertiumRoute(const QString &name)
{
    for (const ApertiumRoute &r : apertiumRoutes())
        if (r.name == name)
            return r;
    return std::nullopt;
}

std::unique_ptr<TranslationEngine> makeApertiumEngine(ApertiumSettings settings)
{
    return std::make_unique<ApertiumEngine>(std::move(settings));
}

} // namespace velmo::server
