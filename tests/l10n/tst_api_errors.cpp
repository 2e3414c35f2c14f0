// Server failures and bare error codes become one sentence in either language; the order of the
// checks decides between the rate-limit, password, table, Portuguese-sentence and generic forms.

#include "l10n/api_errors.h"
#include "l10n/app_localizations.h"

#include "data/api_client.h"

#include <QTest>

using namespace velmo;

namespace {

// Negative, so it can't collide with a real HTTP status. The data rows keep the status in a plain
// int column and use this value where the exception should carry no status.
constexpr int none = -1; // no status: the server was not reached (or a bare code)

// One code with the text expected in each catalogue. The accented literals are UTF-8 and must be
// read with QString::fromUtf8. Two codes may share their sentences, as file_not_pdf and not_a_pdf
// do, but each still needs a row, because the lookup goes by code.
struct CodeRow
{
    // Doubles as the data row's name in everyTableCode_data, so a failing run reports the code
    // itself.
    const char *code;
    const char *english;
    const char *portuguese;
};

// Every code the client knows, with its two sentences.
const CodeRow codeTable[] = {
    {"invalid_credentials", "Incorrect email or password. Check and try again.",
     "E-mail ou senha incorretos. Confira e tente de novo."},
    {"oauth_only_account", "This account signs in with Google, Apple, or ORCID — not with a password.",
     "Esta conta entra com Google, Apple ou ORCID — não com senha."},
    {"oauth_email_conflict", "This email is linked to another account. Sign in another way.",
     "Este e-mail já está ligado a outra conta. Entre de outro jeito."},
    {"oauth_denied", "Could not continue with this account. Try again.",
     "Não foi possível continuar com essa conta. Tente de novo."},
    {"oauth_invalid", "Could not continue with this account. Try again.",
     "Não foi possível continuar com essa conta. Tente de novo."},
    {"oauth_not_configured", "This sign-in method is not available on this server.",
     "Este jeito de entrar não está disponível neste servidor."},
    {"email_not_verified", "Confirm your email before signing in. Open the link we sent.",
     "Confirme seu e-mail antes de entrar. Abra o link que enviamos."},
    {"invalid_token", "This link expired or was already used. Request a new one.",
     "Este link expirou ou já foi usado. Peça um novo."},
    {"email_taken", "This email already has an account. Sign in or reset your password.",
     "Este e-mail já tem conta. Entre ou recupere a senha."},
    {"disposable_email", "Use a permanent email (not a disposable one).", "Use um e-mail permanente (não temporário)."},
    {"too_many_registrations", "Too many sign-ups on this device. Try again later.",
     "Muitos cadastros neste aparelho. Tente mais tarde."},
    {"name_required", "Name is required", "Nome obrigatório"},
    {"invalid_email", "Invalid email", "E-mail inválido"},
    {"invalid_locale", "Invalid locale", "Locale inválido"},
    {"token_required", "Token required", "Token obrigatório"},
    {"token_and_password_required", "Token and password required", "Token e senha obrigatórios"},
    {"article_not_found", "Article not found", "Artigo não encontrado"},
    {"avatar_too_large", "Avatar must be under 2 MB", "Avatar maior que 2 MB"},
    {"avatar_invalid_format", "Avatar must be JPEG or PNG", "Avatar deve ser JPEG ou PNG"},
    {"avatar_not_found", "Avatar not found", "Avatar não encontrado"},
    {"file_too_large", "File must be under 100 MB", "Arquivo maior que 100 MB"},
    {"file_not_pdf", "File is not a PDF", "O arquivo não é um PDF"},
    {"not_a_pdf", "File is not a PDF", "O arquivo não é um PDF"},
    {"invalid_link", "Invalid link", "Link inválido"},
    {"pdf_download_failed", "Could not download the PDF", "Não foi possível baixar o PDF"},
    {"link_not_pdf", "Link is not a PDF", "O link não é um PDF"},
    {"search_too_short", "Search query too short", "Busca muito curta"},
    {"unknown_source", "Unknown source", "Fonte desconhecida"},
    {"article_not_converted", "Article not converted yet", "Artigo ainda não convertido"},
    {"content_not_found", "Content not found", "Conteúdo não encontrado"},
    {"asset_not_found", "Asset not found", "Asset não encontrado"},
    {"translation_not_found", "Article has no translation", "Artigo sem tradução"},
    {"cover_not_found", "Cover not found", "Capa não encontrada"},
    {"unknown_annotation_type", "Unknown annotation type", "Tipo de anotação desconhecido"},
    {"project_not_found", "Project not found", "Trabalho não encontrado"},
    {"work_not_found", "Project not found", "Trabalho não encontrado"},
    {"invalid_citation_format", "Format must be ABNT, APA, or IEEE", "Formato deve ser ABNT, APA ou IEEE"},
    {"updated_at_required", "updated_at required", "updated_at obrigatório"},
    {"invalid_color", "Invalid color", "Cor inválida"},
    {"article_ids_must_be_list", "article_ids must be a list", "article_ids deve ser uma lista"},
    {"translation_quota", "Translation quota reached — try again next month",
     "Limite do serviço de tradução atingido — tente no próximo mês"},
    {"translation_quota_exceeded", "Translation quota reached — try again next month",
     "Limite do serviço de tradução atingido — tente no próximo mês"},
    {"translation_user_limit", "You have reached your monthly translation limit",
     "Você atingiu seu limite mensal de tradução"},
    {"translation_paused", "Translations are temporarily paused due to global limits — try again later",
     "Traduções pausadas temporariamente por limite global — tente novamente mais tarde"},
    {"translation_article_too_large", "This article is too large to be translated",
     "Este artigo é longo demais para ser traduzido"},
    {"translation_auth_failed", "DeepL key invalid on the server", "Chave do DeepL inválida no servidor"},
    {"translation_unavailable", "Translation service unavailable — try again later",
     "Serviço de tradução indisponível — tente de novo mais tarde"},
    {"translation_not_configured", "Translation is not configured on the server", "Tradução não configurada no servidor"},
    {"pdf_read_failed", "Could not read the PDF", "Não foi possível ler o PDF"},
    {"pdf_no_selectable_text", "PDF has no selectable text (scanned?)", "PDF sem texto selecionável (escaneado?)"},
    {"pdf_too_many_pages", "This PDF has too many pages to convert", "Este PDF tem páginas demais para ser convertido"},
    {"pdf_too_complex", "This PDF is too large or complex to convert",
     "Este PDF é grande ou complexo demais para ser convertido"},
    {"storage_quota_exceeded", "Storage quota exceeded", "Limite de armazenamento atingido"},
    {"import_limit_reached", "Import limit reached", "Limite de importação atingido"},
    {"unauthorized", "Unauthorized", "Não autorizado"},
    {"database_unavailable", "Database unavailable", "Banco de dados indisponível"},
    {"mail_unavailable", "Could not send the email. Try again later.",
     "Não foi possível enviar o e-mail. Tente de novo mais tarde."},
    {"reconvert_not_allowed", "Reconvert not allowed", "Reconversão não permitida"},
    {"needs_connection", "Needs a connection", "Precisa de conexão"},
    {"invalid_session", "Invalid token", "Token inválido"},
};

// Expected when a failure has no status and its detail matches neither the rate-limit and password
// forms, nor the table, nor the short "Sem conexão" text. This is the last resort for bare codes.
const QString offlineEn = QStringLiteral("No connection to the server. Is Tailscale connected?");
const QString offlinePt = QStringLiteral("Sem conexão com o servidor. O Tailscale está ligado?");
// The last resort when a status is present: the server did answer, so the connection must not be
// blamed. The same detail can end in either pair, as "server_error_500" does with status 500 and
// with none.
const QString genericEn = QStringLiteral("Could not complete. Try again.");
const QString genericPt = QStringLiteral("Não foi possível concluir. Tente de novo.");

// Turns the row's int back into the optional that ApiException takes: 429 stays 429, while -1
// becomes an empty optional.
std::optional<int> statusOf(int status)
{
    // The second branch names std::optional<int> explicitly because std::nullopt and a plain int
    // have no common type for the conditional operator.
    return status == none ? std::nullopt : std::optional<int>(status);
}

} // namespace

// Data-driven: Qt Test runs each slot once for every row that the slot of the same name ending in
// _data has added. The two language catalogues are members, so a single row checks the English and
// the Portuguese sentence of the same failure.
class TestApiErrors : public QObject
{
    Q_OBJECT

    const AppLocalizations &en = lookupAppLocalizations(QStringLiteral("en"));
    // Held by reference, like the English one, so lookupAppLocalizations has to hand out
    // catalogues that live at least as long as this test object.
    const AppLocalizations &pt = lookupAppLocalizations(QStringLiteral("pt"));

private Q_SLOTS:
    // Rows follow the order in which the checks must win. Many of them pair a detail with an
    // unusual status, or with none, to pin down which check comes first; when adding a row, think
    // about which earlier check might already claim its detail.
    void messages_data()
    {
        // Values are streamed into a row in the order the columns are added, and their types must
        // match. QFETCH in messages() then finds them by these names.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("portuguese");

        // Attempts limited, with and without the wait.
        const QString waitEn = QStringLiteral("Too many attempts. Wait a moment and try again.");
        // The wording without a number, shared by the rows where the wait is missing or unusable.
        const QString waitPt = QStringLiteral("Muitas tentativas. Espere um pouco e tente de novo.");
        // Below 60 the number after the colon is shown as seconds, unchanged.
        QTest::newRow("45 s") << 429 << "too_many_attempts:45"
                              << "Too many attempts. Wait about 45 s and try again."
                              << "Muitas tentativas. Espere cerca de 45 s e tente de novo.";
        QTest::newRow("1 s") << 429 << "too_many_attempts:1" << "Too many attempts. Wait about 1 s and try again."
                             << "Muitas tentativas. Espere cerca de 1 s e tente de novo.";
        // The largest wait still given in seconds.
        QTest::newRow("59 s") << 429 << "too_many_attempts:59" << "Too many attempts. Wait about 59 s and try again."
                              << "Muitas tentativas. Espere cerca de 59 s e tente de novo.";
        // The switch to minutes happens at exactly 60, not above it: 60 / 60 gives 1 min.
        QTest::newRow("60 s is 1 min") << 429 << "too_many_attempts:60"
                                       << "Too many attempts. Wait about 1 min and try again."
                                       << "Muitas tentativas. Espere cerca de 1 min e tente de novo.";
        // Minutes round up so that the user isn't told to come back too early: 61 s is just over
        // one minute and becomes 2, where plain integer division would give 1.
        QTest::newRow("61 s rounds up to 2 min") << 429 << "too_many_attempts:61"
                                                 << "Too many attempts. Wait about 2 min and try again."
                                                 << "Muitas tentativas. Espere cerca de 2 min e tente de novo.";
        // A wait of zero, like the negative one below, says nothing useful, so the sentence drops
        // the number instead of showing "0 s".
        QTest::newRow("0 s") << 429 << "too_many_attempts:0" << waitEn << waitPt;
        QTest::newRow("negative") << 429 << "too_many_attempts:-5" << waitEn << waitPt;
        // Text that doesn't parse as a number is treated like a missing wait; the code before the
        // colon still decides the message.
        QTest::newRow("no number") << 429 << "too_many_attempts:soon" << waitEn << waitPt;
        QTest::newRow("alone") << 429 << "too_many_attempts" << waitEn << waitPt;
        // The rate-limit check has to run before the test for a missing status; otherwise this row
        // would get the offline sentence.
        QTest::newRow("alone, no status") << none << "too_many_attempts" << waitEn << waitPt;
        // Guards against a bare prefix match. The code must be the whole detail or be followed by
        // a colon; here an underscore follows, the table has no such code, and the status 400
        // leads to the generic sentence.
        QTest::newRow("longer code is not a rate limit") << 400 << "too_many_attempts_today" << genericEn << genericPt;

        // Password length, with the server's limit or the usual one.
        QTest::newRow("short 10") << 422 << "password_too_short:10" << "Password must be at least 10 characters"
                                  << "Senha deve ter ao menos 10 caracteres";
        // Without a number from the server the minimum falls back to 8.
        QTest::newRow("short alone") << 422 << "password_too_short" << "Password must be at least 8 characters"
                                     << "Senha deve ter ao menos 8 caracteres";
        // An unreadable limit also falls back to 8, so "many" doesn't reach the user.
        QTest::newRow("short not a number") << 422 << "password_too_short:many"
                                            << "Password must be at least 8 characters"
                                            << "Senha deve ter ao menos 8 caracteres";
        // The fallback for the upper limit is 128, separate from the 8 used for the lower one.
        QTest::newRow("long alone") << 422 << "password_too_long" << "Password must be at most 128 characters"
                                    << "Senha deve ter no máximo 128 caracteres";
        // Covers two things at once: the server's 64 replaces the usual 128, and the password
        // forms, like the rate limit, work without a status.
        QTest::newRow("long 64, bare code") << none << "password_too_long:64" << "Password must be at most 64 characters"
                                            << "Senha deve ter no máximo 64 caracteres";

        // Table codes need no status.
        QTest::newRow("table code, bare") << none << "needs_connection" << "Needs a connection" << "Precisa de conexão";
        // A status next to a known code changes nothing: the table is consulted before the generic
        // sentence for an answered request.
        QTest::newRow("table code, 401") << 401 << "invalid_session" << "Invalid token" << "Token inválido";

        // The Portuguese no-connection text some callers pass on.
        QTest::newRow("Sem conexão") << none << "Sem conexão com o servidor" << "No connection to the server"
                                     << "Sem conexão com o servidor";

        // The server answered something else.
        QTest::newRow("server_error_500") << 500 << "server_error_500" << genericEn << genericPt;
        // Portuguese alone is not enough to be passed on. This detail has none of the words that
        // mark a sentence meant for the user, so it becomes the generic text.
        QTest::newRow("Erro fallback") << 502 << "Erro 502" << genericEn << genericPt;
        // What follows the colon is technical and is dropped; only the code selects the sentence.
        // The whole detail is not a table key, so this form needs its own handling, and the last
        // row of this function shows that it applies only when a status is present.
        QTest::newRow("pdf_read_failed with detail") << 422 << "pdf_read_failed: xref broken"
                                                     << "Could not read the PDF" << "Não foi possível ler o PDF";
        // Reused below without a status, where the expected result is different.
        const QString sentence = QStringLiteral("Campo título obrigatório");
        // A sentence from the server is shown as it came, even in the English interface, since
        // there is no code to translate it by. The word "obrigatório" is what marks it here; the
        // next two rows do the same for "senha" and "caracteres".
        QTest::newRow("Portuguese sentence, obrigatório") << 400 << sentence << sentence << sentence;
        QTest::newRow("Portuguese sentence, senha") << 400 << "senha fraca demais" << "senha fraca demais"
                                                    << "senha fraca demais";
        QTest::newRow("Portuguese sentence, caracteres") << 400 << "Use pelo menos 3 caracteres"
                                                         << "Use pelo menos 3 caracteres" << "Use pelo menos 3 caracteres";

        // No status: the server was not reached.
        QTest::newRow("server_offline") << none << "server_offline" << offlineEn << offlinePt;
        // Same detail as the row with status 500 above. Only the missing status moves it from the
        // generic to the offline sentence.
        QTest::newRow("server_error_500, bare") << none << "server_error_500" << offlineEn << offlinePt;
        // An unknown code without a status is taken as a connection problem, so a new bare code
        // shows the offline sentence until it gets a table entry.
        QTest::newRow("unknown bare code") << none << "something_new" << offlineEn << offlinePt;
        // Passing sentences through depends on a status: the text that was shown unchanged with
        // 400 gives way to the offline sentence here.
        QTest::newRow("Portuguese sentence, bare") << none << sentence << offlineEn << offlinePt;
        // The table has pdf_read_failed, but the suffix keeps the detail from matching as a whole,
        // and without a status the part before the colon isn't tried.
        QTest::newRow("pdf_read_failed with detail, bare") << none << "pdf_read_failed: xref broken" << offlineEn
                                                           << offlinePt;
    }

    // Each row goes through apiErrorMessage in both languages. A failing QCOMPARE leaves the
    // function, so the comparisons after it don't run for that row.
    void messages()
    {
        QFETCH(int, status);
        QFETCH(QString, detail);
        QFETCH(QString, english);
        QFETCH(QString, portuguese);
        QCOMPARE(apiErrorMessage(en, ApiException(statusOf(status), detail)), english);
        QCOMPARE(apiErrorMessage(pt, ApiException(statusOf(status), detail)), portuguese);
        // localizeErrorCode receives no status, so it can only be compared where the row has none.
        // For those rows both entry points must give the same sentence.
        if (status == none) {
            QCOMPARE(localizeErrorCode(en, detail), english);
            QCOMPARE(localizeErrorCode(pt, detail), portuguese);
        }
    }

    // Builds one row per table entry, so a wrong sentence fails on its own without hiding the
    // codes after it.
    void everyTableCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("portuguese");
        for (const CodeRow &row : codeTable)
            QTest::newRow(row.code) << QString::fromUtf8(row.code) << QString::fromUtf8(row.english)
                                    << QString::fromUtf8(row.portuguese);
    }

    // Checks the table by its bare codes first, then repeats the lookup with a status.
    void everyTableCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, english);
        QFETCH(QString, portuguese);
        QCOMPARE(localizeErrorCode(en, code), english);
        QCOMPARE(localizeErrorCode(pt, code), portuguese);
        // The 409 appears in no row of messages_data; it shows that a known code keeps its own
        // sentence when the server did answer, instead of falling to the generic one. One language
        // is enough here, since both texts were compared just above.
        QCOMPARE(apiErrorMessage(pt, ApiException(409, code)), portuguese);
    }
};

// Runs with a QCoreApplication only, so the test needs no display.
QTEST_GUILESS_MAIN(TestApiErrors)
#include "tst_api_errors.moc"
