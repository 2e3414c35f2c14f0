// velmo-cli: a headless command line over the same library, preferences and session as the
// desktop application. Sign in, sync, list the shelf, import PDFs and export works from a terminal
// or a script.

#include "data/api_client.h"
#include "data/auth_api.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "l10n/api_errors.h"
#include "l10n/app_localizations.h"
#include "platform/keychain_secure_store.h"
#include "platform/qsettings_preferences_store.h"
#include "state/library_controller.h"
#include "state/library_index.h"
#include "state/settings.h"
#include "references/citation_keys.h"
#include "references/markdown_notes.h"
#include "state/shelf_query.h"
#include "velmo_version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

using namespace velmo;

namespace {

// Exit statuses.
enum Exit : int {
    // Must stay 0: callers of requireSession() go on only when the code it returns tests false.
    exitOk = 0,
    exitFailure = 1, // the command failed (a refused file, a server error)
    exitUsage = 2, // wrong arguments
    exitOffline = 3, // the server could not be reached
    exitSession = 4, // not signed in, or the session was refused
};

// Together these names select the native preferences and the default data folder, and the
// application name is also the default key ring service. Changing one makes the command line look
// elsewhere for the library and session it shares with the desktop application.
constexpr char organization[] = "Velmo";
constexpr char application[] = "Velmo";

// Results go here and messages to err(), so a script can read standard output alone. The stream
// buffers: text ended with '\n' instead of Qt::endl waits for a flush.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Hands the code back so that a command can report and leave in one statement, as in `return
// fail(exitUsage, ...)`.
int fail(int code, const QString &message)
{
    err() << "velmo-cli: " << message << Qt::endl;
    return code;
}

// Printed as it stands, on standard output for --help and on standard error after a usage error.
// The options registered in main() carry no descriptions, so a new option or command has to be
// added here by hand.
const char usage[] = R"(Usage: velmo-cli [options] <command> [arguments]

Commands:
  login <email>             Sign in; the password is read from standard input
                            (or asked for without echo on a terminal)
  logout                    Sync once more, sign out and remove the local library
  status                    Show the server, the account and the library
  sync                      Run one synchronisation pass
  ls                        List the shelf, newest first
  import FILE...            Stage PDF files for upload and sync
  export WORK_ID --format docx|pdf [--comments] -o FILE
                            Export a work's references to a file
  export-refs --format bibtex|biblatex|ris|csljson [--collection ID | --work ID]
              -o FILE       The library's references (or a collection's, or those a
                            work cites) with their citation keys
  notes ID --format markdown [-o FILE]
                            An article's highlights and excerpts, or a work's
                            excerpts, as Markdown (offline; standard output
                            without -o)
  search QUERY              Search the full text of the downloaded articles, their
                            records, highlights and excerpts (offline); "quotes"
                            for a phrase, the last word also as a prefix

Options:
  --server URL              Server address (login; default: the stored one)
  --data DIR                Library directory (default: the application's)
  --config DIR              Preferences directory (default: the application's);
                            a profile of its own, with its own session
  --json                    ls, search: print JSON for scripts
  --text TEXT               ls: only articles matching TEXT
  --state STATE             ls: notStarted (or not_started), want, reading, read
                            or abandoned
  --topic TOPIC             ls: only articles with this topic
  --publisher NAME          ls: only articles of this publisher without a journal
  --journal NAME            ls: only articles of this journal
  --no-journal              ls: only articles without journal and publisher
  --format FORMAT           export: docx or pdf; export-refs: bibtex, biblatex,
                            ris or csljson; notes: markdown
  --collection ID           export-refs: a collection's articles
  --work ID                 export-refs: the articles a work cites
  --comments                export: include excerpt comments
  -o, --output FILE         export: where to write the document
  -h, --help                Show this help
  -v, --version             Show the version

Exit status: 0 success, 1 failure, 2 usage error, 3 server unreachable,
4 not signed in or session refused.
)";

// What each command receives from main(). The parser is only borrowed and must outlive this
// object; settings stays null until main() has loaded it, which happens before any command runs.
struct Context
{
    QCommandLineParser &parser;
    QStringList args; // after the command
    std::unique_ptr<AppSettings> settings;
    // Shared because openLibrary() hands the same store to the controller while the commands go on
    // using it.
    std::shared_ptr<LocalStore> store;
};

// Reads one line. End of input gives an empty string, which cmdLogin() refuses.
QString readPassword()
{
    // Piped input gets no prompt, and no terminal settings are touched.
    if (!isatty(STDIN_FILENO)) {
        std::string line;
        std::getline(std::cin, line);
        return QString::fromStdString(line);
    }
    // The prompt goes to standard error to keep standard output for results. It has no line end,
    // so it needs the explicit flush to show before the read blocks.
    err() << "Password: " << Qt::flush;
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    // A changed copy turns echo off while the first one is kept to put the terminal back as it
    // was. Without that, the user's shell would go on without echo after the command ends.
    termios silent = old;
    silent.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    std::string line;
    std::getline(std::cin, line);
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    // The Enter key was not echoed either, so the line is ended here.
    err() << Qt::endl;
    return QString::fromStdString(line);
}

// The text is English whatever the system's language, like the other messages of this program.
QString message(const ApiException &e)
{
    const AppLocalizationsEn l10n;
    return apiErrorMessage(l10n, e);
}

// An exception without a status means that no answer came from the server. Of the answers, 401
// maps to the session status and the others, such as 404 or 500, to a plain failure.
int exitFor(const ApiException &e)
{
    if (!e.status())
        return exitOffline;
    return *e.status() == 401 ? exitSession : exitFailure;
}

// Run first by the commands that talk to the server for a stored session. status, ls, notes and
// search do without it, because they read only the local library; cmdLogout() makes its own check.
int requireSession(const Context &ctx)
{
    if (!ctx.settings->isConfigured())
        return fail(exitSession, QStringLiteral("not signed in (use: velmo-cli login EMAIL)"));
    return exitOk;
}

// The library controller of the stored session, with the library loaded.
std::unique_ptr<LibraryController> openLibrary(Context &ctx)
{
    auto controller
        = std::make_unique<LibraryController>(std::shared_ptr<ApiClient>(ctx.settings->apiClient()), ctx.store);
    controller->claimFor(ctx.settings->accountId());
    // Blocks until loading has finished, so that callers can read articles() and uploads() or
    // start a sync right away.
    velmo::waitFor(controller->init());
    return controller;
}

// Turns the last sync into messages and an exit status. Refused uploads are listed but do not
// change the status here: a pass that ended ok still gives 0, and cmdImport() counts the refusals
// itself.
int reportOutcome(const LibraryController &controller)
{
    for (const PendingUpload &upload : controller.uploads()) {
        if (upload.error)
            err() << "velmo-cli: " << upload.filename << ": upload refused: " << *upload.error << Qt::endl;
    }
    // A controller that has no outcome is reported as offline, not as a success.
    switch (controller.lastOutcome().value_or(SyncOutcome::offline)) {
    case SyncOutcome::ok:
        return exitOk;
    case SyncOutcome::offline:
        return fail(exitOffline, QStringLiteral("the server could not be reached; local changes are kept"));
    case SyncOutcome::unauthorized:
        return fail(exitSession, QStringLiteral("the session was refused; sign in again"));
    case SyncOutcome::otherAccount:
        return fail(exitSession, QStringLiteral("the session belongs to another account than this library; nothing "
                                                "was sent (sign in again as %1)")
                                     .arg(controller.library().accountId.value_or(QStringLiteral("its account"))));
    }
    // Reached only by an outcome the switch does not name. There is no default label, so that a
    // compiler can warn when a new outcome is left out.
    return exitFailure;
}

// Shared by sync, import and logout. An exception becomes a failure status here and does not leave
// the command; the ordinary results, offline among them, are read from the controller afterwards.
int runSync(LibraryController &controller)
{
    try {
        velmo::waitFor(controller.sync());
    } catch (const std::exception &e) {
        return fail(exitFailure, QStringLiteral("sync failed: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    return reportOutcome(controller);
}

// Arguments and server address are checked before the password is asked for, so a typing error
// costs no password entry. After that the order is sign in, store the tokens, then fetch the
// profile that decides whether the local library may stay.
int cmdLogin(Context &ctx)
{
    if (ctx.args.size() != 1)
        return fail(exitUsage, QStringLiteral("login wants one e-mail address"));
    const QString email = ctx.args.first().trimmed();
    // The stored server comes first, then the built-in default. An address from --server replaces
    // both, and it is stored only once the sign-in has succeeded.
    QUrl server = ctx.settings->serverUrl().value_or(defaultServerUrl());
    if (ctx.parser.isSet(QStringLiteral("server"))) {
        server = QUrl(ctx.parser.value(QStringLiteral("server")));
        // isValid() alone is not enough: a bare host name is a valid relative QUrl with an empty
        // scheme.
        if (!server.isValid()
            || (server.scheme() != QLatin1String("http") && server.scheme() != QLatin1String("https")))
            return fail(exitUsage, QStringLiteral("--server wants an http or https address"));
    }
    const QString password = readPassword();
    if (password.isEmpty())
        return fail(exitUsage, QStringLiteral("no password given"));

    // Made for the address chosen above, since the settings may still hold another server until
    // setServer() runs.
    const std::unique_ptr<AuthApi> auth = ctx.settings->authApiFactory()(server);
    try {
        const AuthTokens tokens = velmo::waitFor(auth->login(email, password));
        // The tokens are handed over first and the key ring is asked about afterwards, because the
        // check below reports on saving this session.
        velmo::waitFor(ctx.settings->setServer(server, tokens.accessToken, tokens.refreshToken));
        if (!ctx.settings->secureAvailable()) {
            // A session that ends with this command is no sign-in at all: the next command would
            // find none. It is ended on the server too, and nothing local is touched.
            try {
                // An ApiException from this call is swallowed: the command is failing already, and
                // the key ring message below names the cause the user can act on.
                velmo::waitFor(auth->logout(tokens.accessToken));
            } catch (const ApiException &) {
            }
            return fail(exitFailure,
                        QStringLiteral("sign-in failed: the session could not be saved in the system's key ring (%1); "
                                       "velmo-cli needs a running Secret Service (such as gnome-keyring) to stay "
                                       "signed in")
                            .arg(ctx.settings->secureFailure().value_or(QStringLiteral("unavailable"))));
        }
        // Asked with the new token, so the profile is that of the account that has just signed in.
        const MeProfile me = velmo::waitFor(auth->me(tokens.accessToken));
        // Another account's library must not mix with this one's.
        if (ctx.settings->applyProfile(me))
            velmo::waitFor(ctx.store->clear());
    } catch (const ApiException &e) {
        // While signing in, a 401 is about the credentials given and not about a stored session,
        // so it is reported as 1 instead of 4. An unreachable server still gives 3.
        return fail(
            exitFor(e) == exitSession ? exitFailure : exitFor(e), QStringLiteral("sign-in failed: %1").arg(message(e)));
    }
    out() << "Signed in as " << email << " on " << server.toString() << Qt::endl;
    return exitOk;
}

// The order is last sync, sign-out on the server, local session, local library. The first two need
// the session, so it can be cleared only after them, and the sync has to read the library before
// that is emptied.
int cmdLogout(Context &ctx)
{
    // Being signed out already counts as success, so a script can repeat the command. The local
    // library is left alone in that case.
    if (!ctx.settings->isConfigured()) {
        out() << "Not signed in" << Qt::endl;
        return exitOk;
    }
    // Local changes still waiting are sent first, as the application does.
    {
        // The block ends the controller's life before the session and the store are cleared below.
        auto controller = openLibrary(ctx);
        // A failed sync does not stop the sign-out. runSync() has printed the cause by then, and
        // this warning adds what it means for the changes.
        if (runSync(*controller) != exitOk)
            err() << "velmo-cli: warning: the last sync did not finish; unsent local changes are discarded" << Qt::endl;
    }
    const std::unique_ptr<AuthApi> auth = ctx.settings->authApiFactory()(*ctx.settings->serverUrl());
    try {
        velmo::waitFor(auth->logout(*ctx.settings->accessToken()));
    } catch (const ApiException &) {
        // The local session ends either way.
    }
    velmo::waitFor(ctx.settings->clearSession());
    velmo::waitFor(ctx.store->clear());
    out() << "Signed out" << Qt::endl;
    return exitOk;
}

// Reads the stored library and settings without opening a controller or syncing, so it also works
// offline and signed out.
int cmdStatus(Context &ctx)
{
    const LocalLibrary library = velmo::waitFor(ctx.store->load());
    int failedUploads = 0;
    // An upload that carries an error was refused, and the others are waiting: 5 uploads with 2
    // errors print as "3 waiting, 2 refused".
    for (const PendingUpload &upload : library.uploads)
        failedUploads += upload.error.has_value();
    int dirtyReading = 0;
    // An article whose position and state are both unsent counts once.
    for (const auto &[id, entry] : library.articles)
        dirtyReading += entry->progressDirty || entry->markDirty;
    const auto server = ctx.settings->serverUrl();
    // With no server stored, this shows the default, which is also the one a login without
    // --server would use.
    out() << "Server:        " << (server ? server->toString() : defaultServerUrl().toString()) << '\n'
          << "Account:       "
          << (ctx.settings->isConfigured() ? ctx.settings->accountEmail().value_or(QStringLiteral("(signed in)"))
                                           : QStringLiteral("not signed in"))
          << '\n'
          << "Library:       " << ctx.store->root() << '\n'
          << "Articles:      " << library.articles.size() << '\n'
          << "Uploads:       " << library.uploads.size() - failedUploads << " waiting, " << failedUploads
          << " refused\n"
          << "Unsent:        " << dirtyReading << " reading positions or states, " << library.dirtyAnnotations.size()
          << " annotations" << Qt::endl;
    return exitOk;
}

// The success line comes after the pass, so its number includes what the sync brought in. On
// failure nothing goes to standard output, as reportOutcome() or runSync() has written the reason
// already.
int cmdSync(Context &ctx)
{
    if (const int code = requireSession(ctx))
        return code;
    auto controller = openLibrary(ctx);
    const int code = runSync(*controller);
    if (code == exitOk)
        out() << "Synced: " << controller->articles().size() << " articles" << Qt::endl;
    return code;
}

// The spellings --state accepts, for the help and the error.
const QString acceptedStates = QStringLiteral("notStarted or not_started, want, reading, read or abandoned");

// The reading state named on the command line: the names of the help ("notStarted"), the wire texts
// that ls prints ("not_started"), in any letter case, with "-" or "_" between words or none.
std::optional<ReadingState> readingStateFromOption(const QString &name)
{
    // Takes its argument by value because remove() changes the string in place. "notStarted",
    // "not_started" and "NOT-STARTED" all become "notstarted".
    const auto fold = [](QString text) {
        return text.remove(QLatin1Char('_')).remove(QLatin1Char('-')).toLower();
    };
    const QString folded = fold(name);
    // An empty value, or one made only of "-" and "_", names no state.
    if (folded.isEmpty())
        return std::nullopt;
    for (ReadingState state : ReadingStates::all) {
        // The wire text is folded as well, so a state added to ReadingStates::all is accepted
        // without a change here. The help and acceptedStates still have to name it.
        if (fold(ReadingStates::wire(state)) == folded)
            return state;
    }
    return std::nullopt;
}

// Builds the query from the options and refuses bad ones before the library is loaded. It needs no
// session and works offline.
int cmdList(Context &ctx)
{
    const QCommandLineParser &p = ctx.parser;
    ShelfQuery query;
    // Without --text this is an empty string, the same as giving an empty text.
    query.text = p.value(QStringLiteral("text"));
    if (p.isSet(QStringLiteral("state"))) {
        const QString name = p.value(QStringLiteral("state"));
        const std::optional<ReadingState> state = readingStateFromOption(name);
        if (!state)
            return fail(exitUsage, QStringLiteral("unknown state \"%1\" (use %2)").arg(name, acceptedStates));
        query.state = state;
    }
    if (p.isSet(QStringLiteral("topic")))
        query.topic = p.value(QStringLiteral("topic"));
    // The three options fill the same field of the query, so a second one would otherwise be
    // dropped silently by the else-if chain below.
    const int sources = int(p.isSet(QStringLiteral("journal"))) + int(p.isSet(QStringLiteral("publisher")))
        + int(p.isSet(QStringLiteral("no-journal")));
    if (sources > 1)
        return fail(exitUsage, QStringLiteral("use only one of --journal, --publisher and --no-journal"));
    // SourceFilter takes the publisher first and the journal second. An empty filter asks for
    // articles that have neither, which differs from leaving query.source unset, as happens when
    // none of the three options is given.
    if (p.isSet(QStringLiteral("journal")))
        query.source = SourceFilter{std::nullopt, p.value(QStringLiteral("journal"))};
    else if (p.isSet(QStringLiteral("publisher")))
        query.source = SourceFilter{p.value(QStringLiteral("publisher")), std::nullopt};
    else if (p.isSet(QStringLiteral("no-journal")))
        query.source = SourceFilter{};

    const LocalLibrary library = velmo::waitFor(ctx.store->load());
    const QList<LocalArticlePtr> shelf = applyShelf(library.sorted(), query);
    if (p.isSet(QStringLiteral("json"))) {
        // Citation keys are given over the whole library, so that any listing shows the same ones.
        const QHash<QString, QString> keys = citationKeysOf(library);
        // Created as an array, so that an empty shelf prints [] and not null.
        Json list = Json::array();
        for (const LocalArticlePtr &entry : shelf) {
            const Article &a = entry->meta;
            list.push_back(Json{{"id", json::toStd(a.id)}, {"title", json::toStd(a.displayTitle())},
                {"status", json::toStd(articleStatusName(a.status))},
                {"state", json::toStd(ReadingStates::wire(entry->currentState()))},
                {"journal", json::fromOptional(a.journal)}, {"publisher", json::fromOptional(a.publisher)},
                {"topics", json::fromStringList(a.topics)}, {"created_at", a.createdAt},
                {"downloaded", entry->downloadedConvertedAt.has_value()},
                {"citation_key", json::toStd(keys.value(a.id))}});
        }
        out() << QString::fromUtf8(QByteArray::fromStdString(list.dump(2))) << Qt::endl;
        return exitOk;
    }
    // One line per article with four fields between tabs: id, status, reading state and title. The
    // title comes last because it is free text.
    for (const LocalArticlePtr &entry : shelf) {
        const Article &a = entry->meta;
        out() << a.id << '\t' << articleStatusName(a.status) << '\t' << ReadingStates::wire(entry->currentState())
              << '\t' << a.displayTitle() << '\n';
    }
    // The lines above end in '\n', which does not flush the stream.
    out().flush();
    return exitOk;
}

// A bad file does not stop the others: it is reported and counted, the rest is staged, and the
// count turns into exit status 1 at the end.
int cmdImport(Context &ctx)
{
    if (ctx.args.isEmpty())
        return fail(exitUsage, QStringLiteral("import wants at least one file"));
    if (const int code = requireSession(ctx))
        return code;
    QList<LibraryController::FilePair> files;
    int problems = 0;
    for (const QString &arg : std::as_const(ctx.args)) {
        const QFileInfo info(arg);
        // isFile() is false for a folder as well as for a missing path.
        if (!info.isFile() || !info.isReadable()) {
            err() << "velmo-cli: " << arg << ": no such readable file" << Qt::endl;
            ++problems;
            continue;
        }
        // Each pair holds the absolute path and the bare file name, in that order; the messages
        // below read them back the same way.
        files.append({info.absoluteFilePath(), info.fileName()});
    }
    // Every argument was refused and reported above, so the library is not opened at all.
    if (files.isEmpty())
        return exitFailure;
    auto controller = openLibrary(ctx);
    const LibraryController::ImportResult result = velmo::waitFor(controller->importFiles(files));
    const QList<LibraryController::FilePair> &rejected = result.rejected;
    for (const auto &[path, name] : std::as_const(rejected))
        err() << "velmo-cli: " << path << ": could not be copied into the library" << Qt::endl;
    // A duplicate is news and not a problem, so importing the same file twice can still exit with
    // 0. Without an article id, the match is a file still in the upload queue.
    for (const LibraryController::Duplicate &same : result.duplicates)
        out() << same.file.first << ": already in your library"
              << (same.articleId ? QStringLiteral(" (article %1)").arg(*same.articleId) : QStringLiteral(" (waiting to be sent)"))
              << Qt::endl;
    problems += int(rejected.size());
    // Of 5 readable files with 1 rejected and 2 duplicates, 2 are staged. Unreadable arguments
    // never entered the list and are not subtracted.
    const qsizetype staged = files.size() - rejected.size() - result.duplicates.size();
    // Nothing new was staged: then there is nothing to send.
    const int code = staged > 0 ? runSync(*controller) : exitOk;
    // Counted over the whole upload queue after the sync, so refusals left from earlier imports
    // are included, and the waiting number printed below covers the same queue.
    int refused = 0;
    for (const PendingUpload &upload : controller->uploads())
        refused += upload.error.has_value();
    out() << "Imported " << staged << " file(s); " << controller->uploads().size() - refused
          << " waiting to be sent" << Qt::endl;
    // The sync's status goes before file problems: a script learns of an unreachable server (3) or
    // a refused session (4) even when some file was bad too.
    if (code != exitOk)
        return code;
    return problems || refused ? exitFailure : exitOk;
}

// Checks the cheap things first: arguments, then session, then the request, and the output file is
// opened only when the document has arrived.
int cmdExport(Context &ctx)
{
    if (ctx.args.size() != 1)
        return fail(exitUsage, QStringLiteral("export wants one work id"));
    // --format has no default: left out, it reads as an empty string and is refused by the next
    // check.
    const QString format = ctx.parser.value(QStringLiteral("format"));
    if (format != QLatin1String("docx") && format != QLatin1String("pdf"))
        return fail(exitUsage, QStringLiteral("--format wants docx or pdf"));
    const QString output = ctx.parser.value(QStringLiteral("output"));
    if (output.isEmpty())
        return fail(exitUsage, QStringLiteral("-o FILE is required"));
    if (const int code = requireSession(ctx))
        return code;

    // The client is used directly, without opening the library or syncing. The server builds the
    // document from what it holds, so local changes that were never sent are not in it.
    const std::unique_ptr<ApiClient> api = ctx.settings->apiClient();
    QByteArray document;
    try {
        document
            = velmo::waitFor(api->exportWork(ctx.args.first(), ctx.parser.isSet(QStringLiteral("comments")), format));
    } catch (const ApiException &e) {
        return fail(exitFor(e), QStringLiteral("export failed: %1 (%2)").arg(message(e), e.detail()));
    }
    // QSaveFile writes to a temporary file and puts it in place on commit(), so an error on the
    // way leaves an existing file of that name as it was. The checks stop at the first failing
    // step, and a short write counts as a failure.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() || !file.commit())
        return fail(exitFailure, QStringLiteral("cannot write %1: %2").arg(output, file.errorString()));
    out() << "Wrote " << output << " (" << document.size() << " bytes)" << Qt::endl;
    return exitOk;
}

// Like cmdExport(), but for reference files: the server is asked for the whole library, one
// collection or one work, and the answer is saved unchanged.
int cmdExportReferences(Context &ctx)
{
    const QString format = ctx.parser.value(QStringLiteral("format"));
    static const QStringList formats{QStringLiteral("bibtex"), QStringLiteral("biblatex"), QStringLiteral("ris"),
        QStringLiteral("csljson")};
    if (!formats.contains(format))
        return fail(exitUsage, QStringLiteral("--format wants bibtex, biblatex, ris or csljson"));
    if (ctx.parser.isSet(QStringLiteral("collection")) && ctx.parser.isSet(QStringLiteral("work")))
        return fail(exitUsage, QStringLiteral("use only one of --collection and --work"));
    const QString output = ctx.parser.value(QStringLiteral("output"));
    if (output.isEmpty())
        return fail(exitUsage, QStringLiteral("-o FILE is required"));
    if (const int code = requireSession(ctx))
        return code;
    // Stays empty for the whole library. Otherwise it holds the option's name, which serves both
    // as the scope sent to the server and as the key for reading the id from the parser: `--work
    // 7` sends "work" and "7".
    QString scope;
    for (const QString &name : {QStringLiteral("collection"), QStringLiteral("work")})
        if (ctx.parser.isSet(name))
            scope = name;
    const std::unique_ptr<ApiClient> api = ctx.settings->apiClient();
    QByteArray file;
    try {
        file = velmo::waitFor(api->exportReferences(format, scope, scope.isEmpty() ? QString() : ctx.parser.value(scope)));
    } catch (const ApiException &e) {
        return fail(exitFor(e), QStringLiteral("export failed: %1 (%2)").arg(message(e), e.detail()));
    }
    // This local hides the function out(), which is why the success line below has to call
    // ::out().
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.commit())
        return fail(exitFailure, QStringLiteral("cannot write %1: %2").arg(output, out.errorString()));
    ::out() << "Wrote " << output << " (" << file.size() << " bytes)" << Qt::endl;
    return exitOk;
}

// Works on the stored library alone, without a session. The id is tried as an article first and
// then as a work, so an article would win if both had the same id; a work marked deleted is
// treated as not found.
int cmdNotes(Context &ctx)
{
    if (ctx.args.size() != 1)
        return fail(exitUsage, QStringLiteral("notes wants one article or work id"));
    const QString format = ctx.parser.value(QStringLiteral("format"));
    if (!format.isEmpty() && format != QLatin1String("markdown"))
        return fail(exitUsage, QStringLiteral("--format wants markdown"));
    const QString id = ctx.args.first();
    const LocalLibrary library = velmo::waitFor(ctx.store->load());
    QString text;
    if (const std::optional<ArticleNotes> notes = notesOfArticle(library, id, ctx.store->contentFile(id))) {
        text = articleNotesMarkdown(*notes);
    } else if (const Work *work = library.works.find(id); work && !work->deleted) {
        // A work's excerpts can come from several articles, so notesOfWork() is given a function
        // that finds the content file for an article id, where notesOfArticle() takes a single
        // path.
        const LocalStore &store = *ctx.store;
        text = workNotesMarkdown(work->name, work->style,
            notesOfWork(library, id, [&store](const QString &article) { return store.contentFile(article); }));
    } else {
        return fail(exitFailure, QStringLiteral("no article or work %1 in the library").arg(id));
    }
    const QString output = ctx.parser.value(QStringLiteral("output"));
    // Only the Markdown is written in this case, with no "Wrote" line, so the output can be piped
    // into another program.
    if (output.isEmpty()) {
        out() << text << Qt::flush;
        return exitOk;
    }
    QSaveFile file(output);
    // The length to compare with is that of the UTF-8 bytes: "ã" is one QChar but two bytes, so
    // text.size() would not match what write() returns.
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(exitFailure, QStringLiteral("cannot write %1: %2").arg(output, file.errorString()));
    out() << "Wrote " << output << " (" << bytes.size() << " bytes)" << Qt::endl;
    return exitOk;
}

// The matched words of a snippet without their marks, and the marked ranges.
std::pair<QString, Json> unmark(const QString &snippet)
{
    // With [ and ] standing for the marks, "a [big] cat" gives the text "a big cat" and the range
    // [2, 5]. The end is exclusive, and positions count UTF-16 units of the text without marks, so
    // earlier marks do not shift later ranges.
    QString text;
    Json marks = Json::array();
    // -1 means that no mark is open. An end mark without a start is kept as an ordinary character,
    // and a start without an end yields no range.
    qsizetype start = -1;
    for (const QChar c : snippet) {
        if (c == LibraryIndex::markStart) {
            start = text.size();
        } else if (c == LibraryIndex::markEnd && start >= 0) {
            marks.push_back(Json::array({start, text.size()}));
            start = -1;
        } else {
            text.append(c);
        }
    }
    return {text, marks};
}

// Loads the library, brings the index file up to date with it and only then searches, so that
// articles and notes changed since the last run are found. It needs no session.
int cmdSearch(Context &ctx)
{
    if (ctx.args.size() != 1 || ctx.args.first().trimmed().isEmpty())
        return fail(exitUsage, QStringLiteral("search wants one query (quote it when it has several words)"));
    const LocalLibrary library = velmo::waitFor(ctx.store->load());
    LibraryIndex index;
    if (!index.open(ctx.store->indexFile(), library.accountId))
        return fail(exitFailure, QStringLiteral("cannot open the index %1: %2").arg(ctx.store->indexFile(), index.lastError()));
    // The same index as the application's, brought up to date with the library on disk first.
    QList<IndexArticle> articles;
    for (const auto &[id, entry] : library.articles)
        articles.append(IndexArticle::from(*entry, ctx.store->contentFile(id)));
    // If either step fails the command ends, since hits from a half-updated index could miss
    // articles or notes without any sign of it.
    if (!index.syncArticles(articles, true) || !index.syncNotes(indexNotes(library.highlights, library.excerpts)))
        return fail(exitFailure, QStringLiteral("cannot update the index: %1").arg(index.lastError()));
    const IndexResults results = index.search(ctx.args.first(), 1000);
    // The index may name an article the library lacks; value() then gives a null pointer and the
    // id stands in for the title.
    const auto titleOf = [&](const QString &id) {
        const LocalArticlePtr entry = library.articles.value(id);
        return entry ? entry->meta.displayTitle() : id;
    };
    if (ctx.parser.isSet(QStringLiteral("json"))) {
        Json hits = Json::array();
        for (const IndexHit &hit : results.hits) {
            Json snippets = Json::array();
            for (const IndexSnippet &s : hit.snippets) {
                // Scripts receive clean text and ranges, where the listing for people further down
                // shows the same marks as brackets.
                const auto [text, marks] = unmark(s.text);
                snippets.push_back(Json{{"kind", json::toStd(s.kind)}, {"block", s.block}, {"offset", s.offset},
                    {"text", json::toStd(text)}, {"marks", marks}});
            }
            hits.push_back(Json{{"id", json::toStd(hit.articleId)}, {"title", json::toStd(titleOf(hit.articleId))},
                {"matches", hit.matches}, {"snippets", snippets}});
        }
        const Json answer{{"query", json::toStd(ctx.args.first())}, {"total", results.total}, {"results", hits}};
        out() << QString::fromUtf8(QByteArray::fromStdString(answer.dump(2))) << Qt::endl;
        return exitOk;
    }
    for (const IndexHit &hit : results.hits) {
        out() << hit.articleId << '\t' << titleOf(hit.articleId) << '\n';
        for (const IndexSnippet &s : hit.snippets) {
            QString text = s.text;
            text.replace(LibraryIndex::markStart, QStringLiteral("[")).replace(LibraryIndex::markEnd, QStringLiteral("]"));
            // A snippet can span lines; flattening it keeps one output line per snippet.
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            out() << "  " << s.kind << ' ' << s.block << ':' << s.offset << '\t' << text << '\n';
        }
    }
    // Printed even when nothing matched, as "0 articles", and the exit status is then still 0: an
    // empty result is no failure.
    out() << results.total << (results.total == 1 ? " article" : " articles") << Qt::endl;
    return exitOk;
}

} // namespace

// Parses the command line, answers --help and --version before any store is opened, then sets up
// the library, preferences and session for the chosen profile and runs one command. The command's
// code becomes the exit status.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The names must be set before writableLocation() is called below, because Qt builds the
    // application data path from them.
    QCoreApplication::setOrganizationName(QString::fromLatin1(organization));
    QCoreApplication::setApplicationName(QString::fromLatin1(application));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(velmoVersionText));
    // Diagnostics meant for developers stay out of a terminal session unless asked for.
    if (qEnvironmentVariableIsEmpty("VELMO_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("velmo.*.debug=false"));

    QCommandLineParser parser;
    // Options may follow the command, as in `export ID --format pdf -o FILE`.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // A value name makes the option take a value: "text" expects one, while "json" is a plain
    // switch. The description stays empty because the help text is `usage`.
    const auto option = [](const QStringList &names, const QString &value = {}) {
        return QCommandLineOption(names, QString(), value);
    };
    // One set serves every command, so the parser accepts an option that the chosen command does
    // not read, and it has no effect there.
    parser.addOptions({option({"h", "help"}), option({"v", "version"}), option({"server"}, "url"),
        option({"data"}, "dir"), option({"config"}, "dir"), option({"json"}), option({"text"}, "text"),
        option({"state"}, "state"), option({"topic"}, "topic"), option({"publisher"}, "name"),
        option({"journal"}, "name"), option({"no-journal"}), option({"format"}, "format"), option({"comments"}),
        option({"o", "output"}, "file"), option({"collection"}, "id"), option({"work"}, "id")});
    // parse() only reports an error, where process() would print its own message and end the
    // program. This way a bad option gives the full usage and status 2.
    if (!parser.parse(QCoreApplication::arguments())) {
        err() << "velmo-cli: " << parser.errorText() << "\n\n" << usage << Qt::flush;
        return exitUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out() << usage << Qt::flush;
        return exitOk;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out() << "velmo-cli " << QCoreApplication::applicationVersion() << Qt::endl;
        return exitOk;
    }
    QStringList positional = parser.positionalArguments();
    // A missing command is a usage error on standard error, unlike --help, which prints the same
    // text to standard output and succeeds.
    if (positional.isEmpty()) {
        err() << usage << Qt::flush;
        return exitUsage;
    }
    // Removes the command from the list, so that what is left can become Context::args.
    const QString command = positional.takeFirst();

    // A relative --data folder is resolved against the current directory. The default is the
    // desktop application's own library.
    const QString dataDir = parser.isSet(QStringLiteral("data"))
        ? QDir(parser.value(QStringLiteral("data"))).absolutePath()
        : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/library");
    // --config names a folder, and the preferences are the file velmo.ini in it. Without the
    // option the platform's native store is used under the application's names.
    std::shared_ptr<QSettingsPreferencesStore> preferences = parser.isSet(QStringLiteral("config"))
        ? QSettingsPreferencesStore::openFile(
            QDir(parser.value(QStringLiteral("config"))).absoluteFilePath(QStringLiteral("velmo.ini")))
        : QSettingsPreferencesStore::openNative(QString::fromLatin1(organization), QString::fromLatin1(application));

    // One session per profile: a profile of its own (--config) keeps its tokens in its own key ring
    // entry, named by its folder, so that signing in elsewhere never replaces them. Without --config
    // the command line is the application's own profile and shares its session.
    const QString keyRingService = parser.isSet(QStringLiteral("config"))
        ? QStringLiteral("Velmo CLI ") + QDir::cleanPath(QDir(parser.value(QStringLiteral("config"))).absolutePath())
        : QString::fromLatin1(application);

    // Settings are still null here and are filled by the next statement, before a command can see
    // them.
    Context ctx{parser, positional, nullptr, std::make_shared<LocalStore>(dataDir)};
    ctx.settings = velmo::waitFor(AppSettings::load(
        preferences, std::make_shared<KeychainSecureStore>(keyRingService), AppSettings::defaultAuthApiFactory()));

    int code = exitUsage;
    // Commands return their status and do not call exit(), so whichever one ran, control comes
    // back here and the preferences are flushed below.
    if (command == QLatin1String("login"))
        code = cmdLogin(ctx);
    else if (command == QLatin1String("logout"))
        code = cmdLogout(ctx);
    else if (command == QLatin1String("status"))
        code = cmdStatus(ctx);
    else if (command == QLatin1String("sync"))
        code = cmdSync(ctx);
    else if (command == QLatin1String("ls"))
        code = cmdList(ctx);
    else if (command == QLatin1String("import"))
        code = cmdImport(ctx);
    else if (command == QLatin1String("export"))
        code = cmdExport(ctx);
    else if (command == QLatin1String("export-refs"))
        code = cmdExportReferences(ctx);
    else if (command == QLatin1String("notes"))
        code = cmdNotes(ctx);
    else if (command == QLatin1String("search"))
        code = cmdSearch(ctx);
    else
        code = fail(exitUsage, QStringLiteral("unknown command \"%1\" (see velmo-cli --help)").arg(command));

    // Preference writes reach the disk before the process ends.
    velmo::waitFor(preferences->flush());
    return code;
}
