<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>ApiErrors</name>
    <message>
        <source>Incorrect email or password. Check and try again.</source>
        <translation>E-mail ou senha incorretos. Confira e tente de novo.</translation>
    </message>
    <message>
        <source>This account signs in with Google, Apple, or ORCID — not with a password.</source>
        <translation>Esta conta entra com Google, Apple ou ORCID — não com senha.</translation>
    </message>
    <message>
        <source>This email is linked to another account. Sign in another way.</source>
        <translation>Este e-mail já está ligado a outra conta. Entre de outro jeito.</translation>
    </message>
    <message>
        <source>Could not continue with this account. Try again.</source>
        <translation>Não foi possível continuar com essa conta. Tente de novo.</translation>
    </message>
    <message>
        <source>This sign-in method is not available on this server.</source>
        <translation>Este jeito de entrar não está disponível neste servidor.</translation>
    </message>
    <message>
        <source>Confirm your email before signing in. Open the link we sent.</source>
        <translation>Confirme seu e-mail antes de entrar. Abra o link que enviamos.</translation>
    </message>
    <message>
        <source>This link expired or was already used. Request a new one.</source>
        <translation>Este link expirou ou já foi usado. Peça um novo.</translation>
    </message>
    <message>
        <source>This email already has an account. Sign in or reset your password.</source>
        <translation>Este e-mail já tem conta. Entre ou recupere a senha.</translation>
    </message>
    <message>
        <source>Use a permanent email (not a disposable one).</source>
        <translation>Use um e-mail permanente (não temporário).</translation>
    </message>
    <message>
        <source>Too many sign-ups on this device. Try again later.</source>
        <translation>Muitos cadastros neste aparelho. Tente mais tarde.</translation>
    </message>
    <message>
        <source>Name is required</source>
        <translation>Nome obrigatório</translation>
    </message>
    <message>
        <source>Invalid email</source>
        <translation>E-mail inválido</translation>
    </message>
    <message>
        <source>Invalid locale</source>
        <translation>Locale inválido</translation>
    </message>
    <message>
        <source>Token required</source>
        <translation>Token obrigatório</translation>
    </message>
    <message>
        <source>Token and password required</source>
        <translation>Token e senha obrigatórios</translation>
    </message>
    <message>
        <source>Article not found</source>
        <translation>Artigo não encontrado</translation>
    </message>
    <message>
        <source>Avatar must be under 2 MB</source>
        <translation>Avatar maior que 2 MB</translation>
    </message>
    <message>
        <source>Avatar must be JPEG or PNG</source>
        <translation>Avatar deve ser JPEG ou PNG</translation>
    </message>
    <message>
        <source>Avatar not found</source>
        <translation>Avatar não encontrado</translation>
    </message>
    <message>
        <source>File must be under 100 MB</source>
        <translation>Arquivo maior que 100 MB</translation>
    </message>
    <message>
        <source>File is not a PDF</source>
        <translation>O arquivo não é um PDF</translation>
    </message>
    <message>
        <source>Invalid link</source>
        <translation>Link inválido</translation>
    </message>
    <message>
        <source>Could not download the PDF</source>
        <translation>Não foi possível baixar o PDF</translation>
    </message>
    <message>
        <source>Link is not a PDF</source>
        <translation>O link não é um PDF</translation>
    </message>
    <message>
        <source>Search query too short</source>
        <translation>Busca muito curta</translation>
    </message>
    <message>
        <source>Unknown source</source>
        <translation>Fonte desconhecida</translation>
    </message>
    <message>
        <source>Article not converted yet</source>
        <translation>Artigo ainda não convertido</translation>
    </message>
    <message>
        <source>Content not found</source>
        <translation>Conteúdo não encontrado</translation>
    </message>
    <message>
        <source>Asset not found</source>
        <translation>Asset não encontrado</translation>
    </message>
    <message>
        <source>Article has no translation</source>
        <translation>Artigo sem tradução</translation>
    </message>
    <message>
        <source>Cover not found</source>
        <translation>Capa não encontrada</translation>
    </message>
    <message>
        <source>Unknown annotation type</source>
        <translation>Tipo de anotação desconhecido</translation>
    </message>
    <message>
        <source>Project not found</source>
        <translation>Trabalho não encontrado</translation>
    </message>
    <message>
        <source>Format must be ABNT, APA, or IEEE</source>
        <translation>Formato deve ser ABNT, APA ou IEEE</translation>
    </message>
    <message>
        <source>updated_at required</source>
        <translation>updated_at obrigatório</translation>
    </message>
    <message>
        <source>Invalid color</source>
        <translation>Cor inválida</translation>
    </message>
    <message>
        <source>article_ids must be a list</source>
        <translation>article_ids deve ser uma lista</translation>
    </message>
    <message>
        <source>Translation quota reached — try again next month</source>
        <translation>Limite do serviço de tradução atingido — tente no próximo mês</translation>
    </message>
    <message>
        <source>You have reached your monthly translation limit</source>
        <translation>Você atingiu seu limite mensal de tradução</translation>
    </message>
    <message>
        <source>Translations are temporarily paused due to global limits — try again later</source>
        <translation>Traduções pausadas temporariamente por limite global — tente novamente mais tarde</translation>
    </message>
    <message>
        <source>This article is too large to be translated</source>
        <translation>Este artigo é longo demais para ser traduzido</translation>
    </message>
    <message>
        <source>DeepL key invalid on the server</source>
        <translation>Chave do DeepL inválida no servidor</translation>
    </message>
    <message>
        <source>Translation service unavailable — try again later</source>
        <translation>Serviço de tradução indisponível — tente de novo mais tarde</translation>
    </message>
    <message>
        <source>Translation is not configured on the server</source>
        <translation>Tradução não configurada no servidor</translation>
    </message>
    <message>
        <source>Could not read the PDF</source>
        <translation>Não foi possível ler o PDF</translation>
    </message>
    <message>
        <source>PDF has no selectable text (scanned?)</source>
        <translation>PDF sem texto selecionável (escaneado?)</translation>
    </message>
    <message>
        <source>Storage quota exceeded</source>
        <translation>Limite de armazenamento atingido</translation>
    </message>
    <message>
        <source>Import limit reached</source>
        <translation>Limite de importação atingido</translation>
    </message>
    <message>
        <source>Unauthorized</source>
        <translation>Não autorizado</translation>
    </message>
    <message>
        <source>Database unavailable</source>
        <translation>Banco de dados indisponível</translation>
    </message>
    <message>
        <source>Reconvert not allowed</source>
        <translation>Reconversão não permitida</translation>
    </message>
    <message>
        <source>Needs a connection</source>
        <translation>Precisa de conexão</translation>
    </message>
    <message>
        <source>Invalid token</source>
        <translation>Token inválido</translation>
    </message>
    <message>
        <source>Too many attempts. Wait a moment and try again.</source>
        <translation>Muitas tentativas. Espere um pouco e tente de novo.</translation>
    </message>
    <message>
        <source>Too many attempts. Wait about %1 s and try again.</source>
        <translation>Muitas tentativas. Espere cerca de %1 s e tente de novo.</translation>
    </message>
    <message>
        <source>Too many attempts. Wait about %1 min and try again.</source>
        <translation>Muitas tentativas. Espere cerca de %1 min e tente de novo.</translation>
    </message>
    <message>
        <source>Password must be at least %1 characters</source>
        <translation>Senha deve ter ao menos %1 caracteres</translation>
    </message>
    <message>
        <source>Password must be at most %1 characters</source>
        <translation>Senha deve ter no máximo %1 caracteres</translation>
    </message>
    <message>
        <source>No connection to the server</source>
        <translation>Sem conexão com o servidor</translation>
    </message>
    <message>
        <source>Could not complete. Try again.</source>
        <translation>Não foi possível concluir. Tente de novo.</translation>
    </message>
    <message>
        <source>No connection to the server. Is Tailscale connected?</source>
        <translation>Sem conexão com o servidor. O Tailscale está ligado?</translation>
    </message>
</context>
<context>
    <name>AppShell</name>
    <message>
        <source>Home</source>
        <translation>Início</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>Estante</translation>
    </message>
    <message>
        <source>References</source>
        <translation>Referências</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Perfil</translation>
    </message>
    <message>
        <source>Reader</source>
        <translation>Leitor</translation>
    </message>
</context>
<context>
    <name>BrandAppBar</name>
    <message>
        <source>Profile</source>
        <translation>Perfil</translation>
    </message>
</context>
<context>
    <name>HomePage</name>
    <message>
        <source>Home</source>
        <translation>Início</translation>
    </message>
    <message>
        <source>Coming soon</source>
        <translation>Em breve</translation>
    </message>
</context>
<context>
    <name>NotBuiltPage</name>
    <message>
        <source>Back</source>
        <translation>Voltar</translation>
    </message>
    <message>
        <source>This screen is not built yet.</source>
        <translation>Esta tela ainda não foi construída.</translation>
    </message>
</context>
<context>
    <name>ReadingState</name>
    <message>
        <source>Not started</source>
        <translation>Não iniciado</translation>
    </message>
    <message>
        <source>Want to read</source>
        <translation>Quero ler</translation>
    </message>
    <message>
        <source>Reading</source>
        <translation>Lendo</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Lido</translation>
    </message>
    <message>
        <source>Abandoned</source>
        <translation>Abandonado</translation>
    </message>
</context>
<context>
    <name>SignInPlaceholder</name>
    <message>
        <source>Sign-in is not built yet.</source>
        <translation>A entrada ainda não foi construída.</translation>
    </message>
</context>
<context>
    <name>SourceFilter</name>
    <message>
        <source>No journal</source>
        <translation>Sem revista</translation>
    </message>
</context>
<context>
    <name>TermsPlaceholder</name>
    <message>
        <source>The terms screen is not built yet.</source>
        <translation>A tela de termos ainda não foi construída.</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Sair</translation>
    </message>
</context>
</TS>
