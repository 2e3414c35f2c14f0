<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>AccountField</name>
    <message>
        <source>Show</source>
        <translation>Mostrar</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Ocultar</translation>
    </message>
</context>
<context>
    <name>AccountOAuthButton</name>
    <message>
        <source>Continue with Google</source>
        <translation>Continuar com Google</translation>
    </message>
    <message>
        <source>Continue with Apple</source>
        <translation>Continuar com Apple</translation>
    </message>
    <message>
        <source>Continue with ORCID</source>
        <translation>Continuar com ORCID</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
</context>
<context>
    <name>AccountOrDivider</name>
    <message>
        <source>or with email</source>
        <translation>ou com e-mail</translation>
    </message>
</context>
<context>
    <name>AccountShell</name>
    <message>
        <source>Read research papers at your pace, mark what matters, and cite without rework.</source>
        <translation>Leia artigos científicos com calma, marque o que importa e cite sem retrabalho.</translation>
    </message>
    <message>
        <source>Clean, comfortable PDF text to read</source>
        <translation>O texto do PDF, limpo e confortável de ler</translation>
    </message>
    <message>
        <source>Saved excerpts become ABNT, APA, or IEEE citations</source>
        <translation>Trechos guardados viram citações em ABNT, APA ou IEEE</translation>
    </message>
    <message>
        <source>Full-article translation, offline too</source>
        <translation>Tradução do artigo inteiro, também sem internet</translation>
    </message>
    <message>
        <source>Everything synced on phone, tablet, and computer</source>
        <translation>Tudo sincronizado no celular, no tablet e no computador</translation>
    </message>
</context>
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
        <source>Could not create the document. Try again.</source>
        <translation>Não foi possível criar o documento. Tente de novo.</translation>
    </message>
    <message>
        <source>Creating the document took too long. Try again.</source>
        <translation>A criação do documento demorou demais. Tente de novo.</translation>
    </message>
    <message>
        <source>Export is not available on this server</source>
        <translation>A exportação não está disponível neste servidor</translation>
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
        <source>This PDF has too many pages to convert</source>
        <translation>Este PDF tem páginas demais para ser convertido</translation>
    </message>
    <message>
        <source>This PDF is too large or complex to convert</source>
        <translation>Este PDF é grande ou complexo demais para ser convertido</translation>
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
        <source>Could not send the email. Try again later.</source>
        <translation>Não foi possível enviar o e-mail. Tente de novo mais tarde.</translation>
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
    <message>
        <source>The PDF could not be converted</source>
        <translation>Não foi possível converter o PDF</translation>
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
</context>
<context>
    <name>BlockView</name>
    <message>
        <source>Equation</source>
        <translation>Equação</translation>
    </message>
    <message>
        <source>Table</source>
        <translation>Tabela</translation>
    </message>
    <message>
        <source>Figure</source>
        <translation>Figura</translation>
    </message>
    <message>
        <source>[image unavailable]</source>
        <translation>[imagem indisponível]</translation>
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
    <name>ConfirmBody</name>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>CoverVeil</name>
    <message>
        <source>Queued</source>
        <translation>Na fila</translation>
    </message>
    <message>
        <source>Converting…</source>
        <translation>Convertendo…</translation>
    </message>
    <message>
        <source>Conversion error</source>
        <translation>Erro na conversão</translation>
    </message>
    <message>
        <source>Not downloaded on this device</source>
        <translation>Não baixado neste aparelho</translation>
    </message>
    <message>
        <source>Tap to try again</source>
        <translation>Toque para tentar de novo</translation>
    </message>
</context>
<context>
    <name>EmailSentScreen</name>
    <message>
        <source>Check your email</source>
        <translation>Verifique seu e-mail</translation>
    </message>
    <message>
        <source>If an account exists for %1, you&apos;ll receive a link in a few minutes. The link is valid for 1 hour.</source>
        <translation>Se houver uma conta com %1, você vai receber um link em alguns minutos. O link vale por 1 hora.</translation>
    </message>
    <message>
        <source>Back to sign in</source>
        <translation>Voltar para entrar</translation>
    </message>
    <message>
        <source>Resend link</source>
        <translation>Reenviar link</translation>
    </message>
    <message>
        <source>I already have the link</source>
        <translation>Já tenho o link</translation>
    </message>
    <message>
        <source>Email code</source>
        <translation>Código do e-mail</translation>
    </message>
    <message>
        <source>Paste the token from the reset link</source>
        <translation>Cole o token do link de redefinição</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
</context>
<context>
    <name>FigureViewer</name>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
</context>
<context>
    <name>FindBar</name>
    <message>
        <source>Find in the article</source>
        <translation>Buscar no artigo</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>Nenhum resultado</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 de %2</translation>
    </message>
    <message>
        <source>Previous match</source>
        <translation>Resultado anterior</translation>
    </message>
    <message>
        <source>Next match</source>
        <translation>Próximo resultado</translation>
    </message>
    <message>
        <source>Close find</source>
        <translation>Fechar a busca</translation>
    </message>
</context>
<context>
    <name>EmptyShelf</name>
    <message>
        <source>Your library is empty</source>
        <translation>Sua estante está vazia</translation>
    </message>
    <message>
        <source>Import PDFs you already have or find articles online.</source>
        <translation>Importe os PDFs que você já baixou ou encontre artigos na internet.</translation>
    </message>
    <message>
        <source>Import PDF</source>
        <translation>Importar PDF</translation>
    </message>
    <message>
        <source>Search articles</source>
        <translation>Buscar artigos</translation>
    </message>
</context>
<context>
    <name>FileDropArea</name>
    <message>
        <source>Drop PDF files to add them to your library</source>
        <translation>Solte arquivos PDF para adicionar à sua estante</translation>
    </message>
</context>
<context>
    <name>FilePlaces</name>
    <message>
        <source>“%1” is a folder.</source>
        <translation>“%1” é uma pasta.</translation>
    </message>
    <message>
        <source>The folder “%1” does not exist.</source>
        <translation>A pasta “%1” não existe.</translation>
    </message>
    <message>
        <source>“%1” is not a folder.</source>
        <translation>“%1” não é uma pasta.</translation>
    </message>
    <message>
        <source>“%1” is not a file on this computer.</source>
        <translation>“%1” não é um arquivo deste computador.</translation>
    </message>
</context>
<context>
    <name>ForgotPasswordScreen</name>
    <message>
        <source>Back</source>
        <translation>Voltar</translation>
    </message>
    <message>
        <source>Recover password</source>
        <translation>Recuperar senha</translation>
    </message>
    <message>
        <source>Enter your account email. We&apos;ll send a link to create a new password.</source>
        <translation>Digite o e-mail da sua conta. Vamos enviar um link para você criar uma senha nova.</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Send link</source>
        <translation>Enviar link</translation>
    </message>
    <message>
        <source>Back to sign in</source>
        <translation>Voltar para entrar</translation>
    </message>
</context>
<context>
    <name>HomePage</name>
    <message>
        <source>Home</source>
        <translation>Início</translation>
    </message>
    <message>
        <source>Welcome to Velmo</source>
        <translation>Boas-vindas ao Velmo</translation>
    </message>
    <message>
        <source>Bring in the PDFs you already have, or find articles online. What you read, mark and save will show here.</source>
        <translation>Traga os PDFs que você já tem ou encontre artigos online. O que você ler, marcar e guardar aparecerá aqui.</translation>
    </message>
    <message>
        <source>Import PDF</source>
        <translation>Importar PDF</translation>
    </message>
    <message>
        <source>Search articles</source>
        <translation>Buscar artigos</translation>
    </message>
    <message>
        <source>Continue reading</source>
        <translation>Continuar lendo</translation>
    </message>
    <message>
        <source>Recently added</source>
        <translation>Adicionados recentemente</translation>
    </message>
    <message>
        <source>Want to read</source>
        <translation>Quero ler</translation>
    </message>
    <message>
        <source>Recent highlights and excerpts</source>
        <translation>Marcações e trechos recentes</translation>
    </message>
    <message>
        <source>Highlight</source>
        <translation>Marca-texto</translation>
    </message>
    <message>
        <source>Excerpt</source>
        <translation>Trecho</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Continuar</translation>
    </message>
</context>
<context>
    <name>LanguageSheet</name>
    <message>
        <source>App language</source>
        <translation>Idioma do app</translation>
    </message>
    <message>
        <source>System</source>
        <translation>Sistema</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>Português</translation>
    </message>
</context>
<context>
    <name>LegalIndexModel</name>
    <message>
        <source>Could not open the browser.</source>
        <translation>Não foi possível abrir o navegador.</translation>
    </message>
</context>
<context>
    <name>LegalIndexScreen</name>
    <message>
        <source>Back</source>
        <translation>Voltar</translation>
    </message>
    <message>
        <source>Terms and privacy</source>
        <translation>Termos e privacidade</translation>
    </message>
    <message>
        <source>The texts open in your browser, at %1.</source>
        <translation>Os textos abrem no navegador, em %1.</translation>
    </message>
    <message>
        <source>Accepted version</source>
        <translation>Versão aceita</translation>
    </message>
    <message>
        <source>Not accepted yet</source>
        <translation>Ainda não aceita</translation>
    </message>
    <message>
        <source>Accepted on %1</source>
        <translation>Aceita em %1</translation>
    </message>
    <message>
        <source>Terms of use</source>
        <translation>Termos de uso</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Versão %1</translation>
    </message>
    <message>
        <source>Privacy policy</source>
        <translation>Política de privacidade</translation>
    </message>
    <message>
        <source>Contact and requests about your data</source>
        <translation>Contato e pedidos sobre seus dados</translation>
    </message>
    <message>
        <source>Your data</source>
        <translation>Seus dados</translation>
    </message>
    <message>
        <source>You can delete your account at any time. Copies in encrypted backups are gone within 6 months.</source>
        <translation>Você pode excluir a conta a qualquer momento. Cópias nos backups cifrados saem em até 6 meses.</translation>
    </message>
</context>
<context>
    <name>LibraryScreen</name>
    <message>
        <source>Delete</source>
        <translation>Apagar</translation>
    </message>
    <message>
        <source>This library belongs to another account than the one signed in: nothing was sent. Sign out and sign in again.</source>
        <translation>Esta biblioteca pertence a outra conta, não à que está conectada: nada foi enviado. Saia e entre de novo.</translation>
    </message>
    <message>
        <source>Offline · you can still read downloaded articles. Progress syncs when you&apos;re back online.</source>
        <translation>Sem internet · você continua lendo os artigos baixados. O progresso sincroniza quando a conexão voltar.</translation>
    </message>
    <message>
        <source>Invalid token</source>
        <translation>Token inválido</translation>
    </message>
    <message>
        <source>They will be deleted from all devices.</source>
        <translation>Eles serão apagados de todos os aparelhos.</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Atualizar</translation>
    </message>
    <message>
        <source>Import PDFs</source>
        <translation>Importar PDFs</translation>
    </message>
    <message>
        <source>Exit selection</source>
        <translation>Sair da seleção</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Selecionar todos</translation>
    </message>
    <message>
        <source>No articles found.</source>
        <translation>Nenhum artigo encontrado.</translation>
    </message>
    <message>
        <source>PDF files (*.pdf)</source>
        <translation>Arquivos PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Delete article?</source>
        <translation>Apagar artigo?</translation>
    </message>
    <message>
        <source>1 selected</source>
        <translation>1 selecionado</translation>
    </message>
    <message>
        <source>%1 selected</source>
        <translation>%1 selecionados</translation>
    </message>
    <message>
        <source>Could not import: </source>
        <translation>Não foi possível importar: </translation>
    </message>
    <message>
        <source> will be deleted from all devices.</source>
        <translation> será apagado de todos os aparelhos.</translation>
    </message>
    <message>
        <source>Delete 1 article?</source>
        <translation>Apagar 1 artigo?</translation>
    </message>
    <message>
        <source>Delete %1 articles?</source>
        <translation>Apagar %1 artigos?</translation>
    </message>
    <message>
        <source>The original PDF is not on this device.</source>
        <translation>O PDF original não está neste aparelho.</translation>
    </message>
    <message>
        <source>Could not save the PDF: </source>
        <translation>Não foi possível salvar o PDF: </translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importar</translation>
    </message>
    <message>
        <source>Save PDF</source>
        <translation>Salvar PDF</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvar</translation>
    </message>
    <message>
        <source>Reconvert</source>
        <translation>Reconverter</translation>
    </message>
    <message>
        <source>Reconvert article?</source>
        <translation>Reconverter artigo?</translation>
    </message>
    <message>
        <source> will be converted again from its PDF.</source>
        <translation> será convertido de novo a partir do PDF.</translation>
    </message>
    <message>
        <source>Translation ready: now showing Portuguese.</source>
        <translation>Tradução pronta: agora em português.</translation>
    </message>
    <message>
        <source>Reconvert 1 article?</source>
        <translation>Reconverter 1 artigo?</translation>
    </message>
    <message>
        <source>Reconvert %1 articles?</source>
        <translation>Reconverter %1 artigos?</translation>
    </message>
    <message>
        <source>They will be converted again from their PDFs.</source>
        <translation>Eles serão convertidos de novo a partir dos PDFs.</translation>
    </message>
</context>
<context>
    <name>LoginScreen</name>
    <message>
        <source>Don&apos;t have an account? </source>
        <translation>Não tem conta? </translation>
    </message>
    <message>
        <source>Create account</source>
        <translation>Criar conta</translation>
    </message>
    <message>
        <source>Sign in to Velmo</source>
        <translation>Entrar no Velmo</translation>
    </message>
    <message>
        <source>Your articles, highlights, and references on all your devices.</source>
        <translation>Seus artigos, marcações e referências em todos os aparelhos.</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Senha</translation>
    </message>
    <message>
        <source>Forgot my password</source>
        <translation>Esqueci minha senha</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Entrar</translation>
    </message>
</context>
<context>
    <name>MoreMenu</name>
    <message>
        <source>More options</source>
        <translation>Mais opções</translation>
    </message>
    <message>
        <source>Change status</source>
        <translation>Mudar estado</translation>
    </message>
    <message>
        <source>Reconvert</source>
        <translation>Reconverter</translation>
    </message>
    <message>
        <source>Edit metadata</source>
        <translation>Editar dados</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Selecionar</translation>
    </message>
    <message>
        <source>Add to collection</source>
        <translation>Adicionar à coleção</translation>
    </message>
    <message>
        <source>Download PDF</source>
        <translation>Baixar PDF</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Apagar</translation>
    </message>
</context>
<context>
    <name>NewPasswordScreen</name>
    <message>
        <source>Create new password</source>
        <translation>Criar senha nova</translation>
    </message>
    <message>
        <source>Choose a password with at least 8 characters. Then sign in on the login screen.</source>
        <translation>Escolha uma senha com pelo menos 8 caracteres. Depois, você entra na tela de login.</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>Senha nova</translation>
    </message>
    <message>
        <source>Confirm password</source>
        <translation>Confirmar senha</translation>
    </message>
    <message>
        <source>Save and sign in</source>
        <translation>Salvar e entrar</translation>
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
    <name>OutlineList</name>
    <message>
        <source>This article has no headings.</source>
        <translation>Este artigo não tem títulos de seção.</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Sumário</translation>
    </message>
    <message>
        <source>Section being read</source>
        <translation>Seção em leitura</translation>
    </message>
</context>
<context>
    <name>PasswordDialog</name>
    <message>
        <source>Confirm with password</source>
        <translation>Confirme com a senha</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Senha</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
</context>
<context>
    <name>PdfScreen</name>
    <message>
        <source>Back</source>
        <translation>Voltar</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Reduzir</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Ampliar</translation>
    </message>
    <message>
        <source>The original PDF is not on this device yet. It downloads with the next sync.</source>
        <translation>O PDF original ainda não está neste dispositivo. Ele será baixado na próxima sincronização.</translation>
    </message>
    <message>
        <source>Could not open the original PDF: the file is damaged or unreadable.</source>
        <translation>Não foi possível abrir o PDF original: o arquivo está danificado ou ilegível.</translation>
    </message>
</context>
<context>
    <name>PlanCard</name>
    <message>
        <source>Storage</source>
        <translation>Armazenamento</translation>
    </message>
    <message>
        <source>Translation (monthly)</source>
        <translation>Tradução (mês)</translation>
    </message>
</context>
<context>
    <name>ProfileModel</name>
    <message>
        <source>Loading…</source>
        <translation>Carregando…</translation>
    </message>
    <message>
        <source> of </source>
        <translation> de </translation>
    </message>
    <message>
        <source> characters</source>
        <translation> caracteres</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>Português</translation>
    </message>
    <message>
        <source>System</source>
        <translation>Sistema</translation>
    </message>
    <message>
        <source>0 active</source>
        <translation>0 ativas</translation>
    </message>
    <message>
        <source>1 active</source>
        <translation>1 ativa</translation>
    </message>
    <message>
        <source>%1 active</source>
        <translation>%1 ativas</translation>
    </message>
    <message>
        <source>Could not save.</source>
        <translation>Não foi possível salvar.</translation>
    </message>
    <message>
        <source>Could not sign out. Try again.</source>
        <translation>Não foi possível sair. Tente de novo.</translation>
    </message>
    <message>
        <source>Signing out…</source>
        <translation>Saindo…</translation>
    </message>
    <message>
        <source>Deleting…</source>
        <translation>Excluindo…</translation>
    </message>
    <message>
        <source>Incorrect password.</source>
        <translation>Senha incorreta.</translation>
    </message>
    <message>
        <source>Could not delete the account.</source>
        <translation>Não foi possível excluir a conta.</translation>
    </message>
</context>
<context>
    <name>ProfileScreen</name>
    <message>
        <source>Edit profile</source>
        <translation>Editar perfil</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>Sign out?</source>
        <translation>Sair da conta?</translation>
    </message>
    <message>
        <source>Your articles, highlights, and references stay saved in your account. The copy downloaded on this device is removed, and anything that couldn&apos;t upload before sign-out is lost.</source>
        <translation>Seus artigos, marcas e referências continuam salvos na conta. A cópia baixada neste aparelho é removida, e o que não puder ser enviado antes de sair se perde.</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Sair</translation>
    </message>
    <message>
        <source>Delete account?</source>
        <translation>Excluir conta?</translation>
    </message>
    <message>
        <source>This permanently deletes your account, articles, and references on the server. The copy on this device is removed too. This cannot be undone.</source>
        <translation>Isso apaga permanentemente sua conta, artigos e referências no servidor. A cópia neste aparelho também é removida. Esta ação não pode ser desfeita.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Excluir</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Perfil</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Servidor</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Editar</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Aparência</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Preferências</translation>
    </message>
    <message>
        <source>App language</source>
        <translation>Idioma do app</translation>
    </message>
    <message>
        <source>Translate articles to</source>
        <translation>Traduzir artigos para</translation>
    </message>
    <message>
        <source>Portuguese (BR)</source>
        <translation>Português (BR)</translation>
    </message>
    <message>
        <source>Reference format</source>
        <translation>Formato de referência</translation>
    </message>
    <message>
        <source>Article sources</source>
        <translation>Fontes de artigos</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Conta</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Sobre</translation>
    </message>
    <message>
        <source>Terms and privacy</source>
        <translation>Termos e privacidade</translation>
    </message>
    <message>
        <source>Delete account</source>
        <translation>Excluir conta</translation>
    </message>
</context>
<context>
    <name>ReaderModel</name>
    <message>
        <source>Original PDF</source>
        <translation>PDF original</translation>
    </message>
    <message>
        <source>Could not highlight this excerpt — try selecting a larger portion</source>
        <translation>Não foi possível marcar este trecho — tente selecionar um pedaço maior</translation>
    </message>
    <message>
        <source> will be converted again from its PDF.</source>
        <translation> será convertido de novo a partir do PDF.</translation>
    </message>
    <message>
        <source>Translation ready: now showing Portuguese.</source>
        <translation>Tradução pronta: agora em português.</translation>
    </message>
    <message>
        <source>The article is no longer in the library</source>
        <translation>O artigo não está mais na estante</translation>
    </message>
    <message>
        <source>Could not save “%1”: %2</source>
        <translation>Não foi possível salvar “%1”: %2</translation>
    </message>
    <message>
        <source>Saved “%1”</source>
        <translation>“%1” foi salvo</translation>
    </message>
</context>
<context>
    <name>ReaderScreen</name>
    <message>
        <source>Edit metadata</source>
        <translation>Editar dados</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Voltar</translation>
    </message>
    <message>
        <source>Font and theme</source>
        <translation>Fonte e tema</translation>
    </message>
    <message>
        <source>Original PDF</source>
        <translation>PDF original</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Mais</translation>
    </message>
    <message>
        <source>Reconvert</source>
        <translation>Reconverter</translation>
    </message>
    <message>
        <source>Could not open this article</source>
        <translation>Não foi possível abrir este artigo</translation>
    </message>
    <message>
        <source>Still downloading this article…</source>
        <translation>Ainda baixando este artigo…</translation>
    </message>
    <message>
        <source>References panel</source>
        <translation>Painel de referências</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remover</translation>
    </message>
    <message>
        <source>Reconvert article?</source>
        <translation>Reconverter artigo?</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Sumário</translation>
    </message>
    <message>
        <source>Find in the article</source>
        <translation>Buscar no artigo</translation>
    </message>
    <message>
        <source>Close outline</source>
        <translation>Fechar o sumário</translation>
    </message>
    <message>
        <source>Export notes (Markdown)</source>
        <translation>Exportar notas (Markdown)</translation>
    </message>
    <message>
        <source>Save the notes</source>
        <translation>Salvar as notas</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvar</translation>
    </message>
    <message>
        <source>Markdown (*.md)</source>
        <translation>Markdown (*.md)</translation>
    </message>
</context>
<context>
    <name>ReaderSettingsSheet</name>
    <message>
        <source>Font size</source>
        <translation>Tamanho da fonte</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Claro</translation>
    </message>
    <message>
        <source>Sepia</source>
        <translation>Sépia</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Escuro</translation>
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
    <name>ReadingStatePicker</name>
    <message>
        <source>Change status</source>
        <translation>Mudar estado</translation>
    </message>
</context>
<context>
    <name>RegisterScreen</name>
    <message>
        <source>Already have an account? </source>
        <translation>Já tem conta? </translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Entrar</translation>
    </message>
    <message>
        <source>Create account</source>
        <translation>Criar conta</translation>
    </message>
    <message>
        <source>Keep your articles and sync between phone, tablet, and computer.</source>
        <translation>Guarde seus artigos e sincronize entre o celular, o tablet e o computador.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Senha</translation>
    </message>
    <message>
        <source>At least 8 characters.</source>
        <translation>Pelo menos 8 caracteres.</translation>
    </message>
    <message>
        <source>Confirm password</source>
        <translation>Confirmar senha</translation>
    </message>
    <message>
        <source>I have read and accept the </source>
        <translation>Li e aceito os </translation>
    </message>
    <message>
        <source>Terms of use</source>
        <translation>Termos de uso</translation>
    </message>
    <message>
        <source> and the </source>
        <translation> e a </translation>
    </message>
    <message>
        <source>Privacy policy</source>
        <translation>Política de privacidade</translation>
    </message>
    <message>
        <source>Confirm your email</source>
        <translation>Confirme seu e-mail</translation>
    </message>
    <message>
        <source>We sent a link to %1. Open it to activate your account, then sign in.</source>
        <translation>Enviamos um link para %1. Abra-o para ativar a conta e depois entre.</translation>
    </message>
    <message>
        <source>Your account is ready</source>
        <translation>Sua conta está pronta</translation>
    </message>
    <message>
        <source>The account for %1 is active. Sign in to start.</source>
        <translation>A conta de %1 já está ativa. Entre para começar.</translation>
    </message>
    <message>
        <source>Back to sign in</source>
        <translation>Voltar ao entrar</translation>
    </message>
</context>
<context>
    <name>SelectionActionsBar</name>
    <message>
        <source>Change status</source>
        <translation>Mudar estado</translation>
    </message>
    <message>
        <source>Reconvert</source>
        <translation>Reconverter</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Baixar</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Apagar</translation>
    </message>
</context>
<context>
    <name>ServerFormDialog</name>
    <message>
        <source>Connect to server</source>
        <translation>Conectar ao servidor</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>Development only</source>
        <translation>Só para desenvolvimento</translation>
    </message>
    <message>
        <source>Server address and token this computer uses to sync with Velmo.</source>
        <translation>Endereço e token do servidor do Velmo que este computador usa para sincronizar.</translation>
    </message>
</context>
<context>
    <name>SetupForm</name>
    <message>
        <source>Server address</source>
        <translation>Endereço do servidor</translation>
    </message>
    <message>
        <source>Token</source>
        <translation>Token</translation>
    </message>
    <message>
        <source>Optional: leave blank to only change the server and sign in with email and password.</source>
        <translation>Opcional: em branco, só troca o servidor e você entra com e-mail e senha.</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Conectar</translation>
    </message>
</context>
<context>
    <name>SetupModel</name>
    <message>
        <source>Enter the server address</source>
        <translation>Preencha o endereço do servidor</translation>
    </message>
    <message>
        <source>Enter the token</source>
        <translation>Preencha o token</translation>
    </message>
    <message>
        <source>Invalid token</source>
        <translation>Token inválido</translation>
    </message>
</context>
<context>
    <name>SetupScreen</name>
    <message>
        <source>Back</source>
        <translation>Voltar</translation>
    </message>
    <message>
        <source>Connect to Velmo</source>
        <translation>Conectar ao Velmo</translation>
    </message>
</context>
<context>
    <name>Shelf</name>
    <message>
        <source>Queued</source>
        <translation>Na fila</translation>
    </message>
    <message>
        <source>Converting…</source>
        <translation>Convertendo…</translation>
    </message>
    <message>
        <source>Downloading…</source>
        <translation>Baixando…</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erro</translation>
    </message>
</context>
<context>
    <name>ShelfFilters</name>
    <message>
        <source>No article has a topic yet.</source>
        <translation>Nenhum artigo tem assunto ainda.</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Todos</translation>
    </message>
    <message>
        <source>Search by title</source>
        <translation>Buscar por título</translation>
    </message>
    <message>
        <source>Articles</source>
        <translation>Artigos</translation>
    </message>
    <message>
        <source>Qty.</source>
        <translation>Qtd.</translation>
    </message>
    <message>
        <source>Close search</source>
        <translation>Fechar busca</translation>
    </message>
    <message>
        <source>Journal</source>
        <translation>Revista</translation>
    </message>
    <message>
        <source>Clear journal filter</source>
        <translation>Limpar filtro de revista</translation>
    </message>
    <message>
        <source>Topic</source>
        <translation>Assunto</translation>
    </message>
    <message>
        <source>Clear topic filter</source>
        <translation>Limpar filtro de assunto</translation>
    </message>
    <message>
        <source>Publisher</source>
        <translation>Editora</translation>
    </message>
    <message>
        <source>Search all text</source>
        <translation>Buscar em todo o texto</translation>
    </message>
    <message>
        <source>Search all text (Ctrl+Shift+F)</source>
        <translation>Buscar em todo o texto (Ctrl+Shift+F)</translation>
    </message>
    <message>
        <source>All text</source>
        <translation>Todo o texto</translation>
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
    <name>SourcesModel</name>
    <message>
        <source>250M works, all fields</source>
        <translation>250 mi de trabalhos, todas as áreas</translation>
    </message>
    <message>
        <source>Preprints in STEM and computing</source>
        <translation>Preprints de exatas e computação</translation>
    </message>
    <message>
        <source>Metadata and DOIs from publishers</source>
        <translation>Metadados e DOIs das editoras</translation>
    </message>
    <message>
        <source>Relevance and citation search</source>
        <translation>Busca por relevância e citações</translation>
    </message>
</context>
<context>
    <name>SourcesScreen</name>
    <message>
        <source>Coming soon</source>
        <translation>Em breve</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Voltar</translation>
    </message>
    <message>
        <source>Article sources</source>
        <translation>Fontes de artigos</translation>
    </message>
    <message>
        <source>Choose where Velmo searches. Open sources need no account; others use your university access or your publisher account.</source>
        <translation>Escolha onde o Velmo procura. As fontes abertas não pedem conta; as outras usam o acesso da sua universidade ou a sua conta na editora.</translation>
    </message>
    <message>
        <source>Open · free</source>
        <translation>Abertas · gratuitas</translation>
    </message>
    <message>
        <source>Through your university</source>
        <translation>Pela sua universidade</translation>
    </message>
    <message>
        <source>CAPES journals</source>
        <translation>Periódicos CAPES</translation>
    </message>
    <message>
        <source>With your account</source>
        <translation>Com a sua conta</translation>
    </message>
</context>
<context>
    <name>StateTag</name>
    <message>
        <source>Change status</source>
        <translation>Mudar estado</translation>
    </message>
</context>
<context>
    <name>TermsAcceptModel</name>
    <message>
        <source>Could not record your acceptance. Try again.</source>
        <translation>Não foi possível registrar o aceite. Tente de novo.</translation>
    </message>
    <message>
        <source>Could not open the browser.</source>
        <translation>Não foi possível abrir o navegador.</translation>
    </message>
</context>
<context>
    <name>TermsAcceptScreen</name>
    <message>
        <source>Almost there</source>
        <translation>Quase lá</translation>
    </message>
    <message>
        <source>We updated our terms</source>
        <translation>Atualizamos nossos termos</translation>
    </message>
    <message>
        <source>To create your Velmo account, read and accept the terms.</source>
        <translation>Para criar a sua conta no Velmo, leia e aceite os termos.</translation>
    </message>
    <message>
        <source>To keep using Velmo, read what changed and accept the new version (%1).</source>
        <translation>Para continuar a usar o Velmo, leia o que mudou e aceite a nova versão (%1).</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>What changed</source>
        <translation>O que mudou</translation>
    </message>
    <message>
        <source>Terms of use</source>
        <translation>Termos de uso</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Versão %1</translation>
    </message>
    <message>
        <source>Privacy policy</source>
        <translation>Política de privacidade</translation>
    </message>
    <message>
        <source>I have read and accept the terms</source>
        <translation>Li e aceito os termos</translation>
    </message>
    <message>
        <source>I have read and accept the %1 and the %2.</source>
        <translation>Li e aceito os %1 e a %2.</translation>
    </message>
    <message>
        <source>Accept and continue</source>
        <translation>Aceitar e continuar</translation>
    </message>
    <message>
        <source>Cancel and sign out</source>
        <translation>Cancelar e sair</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Sair</translation>
    </message>
</context>
<context>
    <name>TextPromptDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvar</translation>
    </message>
</context>
<context>
    <name>ThemeToggle</name>
    <message>
        <source>Light</source>
        <translation>Claro</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Escuro</translation>
    </message>
</context>
<context>
    <name>TranslateAction</name>
    <message>
        <source>Show original</source>
        <translation>Mostrar original</translation>
    </message>
    <message>
        <source>Show translation</source>
        <translation>Mostrar tradução</translation>
    </message>
    <message>
        <source>This article is already in Portuguese</source>
        <translation>Este artigo já está em português</translation>
    </message>
    <message>
        <source>Translating…</source>
        <translation>Traduzindo…</translation>
    </message>
    <message>
        <source>Translate</source>
        <translation>Traduzir</translation>
    </message>
</context>
<context>
    <name>UploadTile</name>
    <message>
        <source>Waiting to upload</source>
        <translation>Aguardando envio</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Descartar</translation>
    </message>
</context>
<context>
    <name>ViewModeButton</name>
    <message>
        <source>View mode</source>
        <translation>Modo de exibição</translation>
    </message>
    <message>
        <source>Show library as</source>
        <translation>Mostrar estante como</translation>
    </message>
    <message>
        <source>List</source>
        <translation>Lista</translation>
    </message>
    <message>
        <source>Grid</source>
        <translation>Grade</translation>
    </message>
    <message>
        <source>Collections</source>
        <translation>Coleções</translation>
    </message>
</context>
<context>
    <name>velmo::EmailSentModel</name>
    <message>
        <source>If an account exists for this email, the link was resent.</source>
        <translation>Se houver conta com este e-mail, o link foi reenviado.</translation>
    </message>
</context>
<context>
    <name>velmo::FileDrop</name>
    <message>
        <source>Adding 1 PDF file to your library…</source>
        <translation>Adicionando 1 arquivo PDF à sua estante…</translation>
    </message>
    <message>
        <source>Adding %1 PDF files to your library…</source>
        <translation>Adicionando %1 arquivos PDF à sua estante…</translation>
    </message>
    <message>
        <source>Adding %1 of %2 files to your library: only PDF files can be added.</source>
        <translation>Adicionando %1 de %2 arquivos à sua estante: só é possível adicionar arquivos PDF.</translation>
    </message>
    <message>
        <source>Only PDF files can be added to your library.</source>
        <translation>Só é possível adicionar arquivos PDF à sua estante.</translation>
    </message>
    <message>
        <source>Could not add %1 to your library: Velmo could not store a copy of it (is the disk full?).</source>
        <translation>Não foi possível adicionar %1 à sua estante: o Velmo não conseguiu guardar uma cópia dele (o disco está cheio?).</translation>
    </message>
    <message>
        <source>%1 of %2 files could not be added to your library: Velmo could not store a copy of them (is the disk full?).</source>
        <translation>%1 de %2 arquivos não puderam ser adicionados à sua estante: o Velmo não conseguiu guardar uma cópia deles (o disco está cheio?).</translation>
    </message>
    <message>
        <source>1 PDF file will be added to your library once you sign in.</source>
        <translation>1 arquivo PDF será adicionado à sua estante quando você entrar.</translation>
    </message>
    <message>
        <source>%1 PDF files will be added to your library once you sign in.</source>
        <translation>%1 arquivos PDF serão adicionados à sua estante quando você entrar.</translation>
    </message>
</context>
<context>
    <name>velmo::LibraryRootModel</name>
    <message>
        <source>Already in your library</source>
        <translation>Já está na sua biblioteca</translation>
    </message>
    <message>
        <source>Already in your library: %1</source>
        <translation>Já está na sua biblioteca: %1</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>Could not add %1 to your library: it could not be copied into the library folder. Velmo will try again the next time it starts.</source>
        <translation>Não foi possível adicionar %1 à sua estante: ele não pôde ser copiado para a pasta da biblioteca. O Velmo tentará de novo na próxima vez que abrir.</translation>
    </message>
    <message>
        <source>%1 files could not be added to your library: they could not be copied into the library folder. Velmo will try again the next time it starts.</source>
        <translation>%1 arquivos não puderam ser adicionados à sua estante: não foi possível copiá-los para a pasta da biblioteca. O Velmo tentará de novo na próxima vez que abrir.</translation>
    </message>
</context>
<context>
    <name>velmo::VelmoApp</name>
    <message>
        <source>Velmo could not save your session in the system&apos;s key ring (%1). You stay signed in until you close Velmo; then you will need to sign in again.</source>
        <translation>O Velmo não conseguiu guardar sua sessão no chaveiro do sistema (%1). Você continua conectado até fechar o Velmo; depois precisará entrar de novo.</translation>
    </message>
</context>
<context>
    <name>velmo::ForgotPasswordModel</name>
    <message>
        <source>Enter the account email</source>
        <translation>Informe o e-mail da conta</translation>
    </message>
</context>
<context>
    <name>velmo::LoginModel</name>
    <message>
        <source>Enter email and password</source>
        <translation>Preencha e-mail e senha</translation>
    </message>
</context>
<context>
    <name>velmo::NewPasswordModel</name>
    <message>
        <source>Password must be at least 8 characters</source>
        <translation>A senha deve ter ao menos 8 caracteres</translation>
    </message>
    <message>
        <source>Passwords do not match</source>
        <translation>As senhas não coincidem</translation>
    </message>
    <message>
        <source>Password reset. Sign in with your new password.</source>
        <translation>Senha redefinida. Entre com a nova senha.</translation>
    </message>
</context>
<context>
    <name>velmo::RegisterModel</name>
    <message>
        <source>Accept the Terms of use and Privacy policy</source>
        <translation>Aceite os Termos de uso e a Política de privacidade</translation>
    </message>
    <message>
        <source>Enter name and email</source>
        <translation>Preencha nome e e-mail</translation>
    </message>
    <message>
        <source>Password must be at least 8 characters</source>
        <translation>A senha deve ter ao menos 8 caracteres</translation>
    </message>
    <message>
        <source>Passwords do not match</source>
        <translation>As senhas não coincidem</translation>
    </message>
    <message>
        <source>Could not open the browser.</source>
        <translation>Não foi possível abrir o navegador.</translation>
    </message>
</context>
<context>
    <name>velmo::SignInFormModel</name>
    <message>
        <source>Could not open the browser.</source>
        <translation>Não foi possível abrir o navegador.</translation>
    </message>
</context>
<context>
    <name>BiblioDialog</name>
    <message>
        <source>Edit reference data</source>
        <translation>Editar dados da referência</translation>
    </message>
    <message>
        <source>Authors</source>
        <translation>Autores</translation>
    </message>
    <message>
        <source>One author per line, or separated by commas/semicolons</source>
        <translation>Um autor por linha, ou separados por vírgulas/ponto e vírgula</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Ano</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Título</translation>
    </message>
    <message>
        <source>Journal / venue</source>
        <translation>Revista / local</translation>
    </message>
    <message>
        <source>Discard other automatic data (DOI, pages, journal)</source>
        <translation>Descartar os outros dados automáticos (DOI, páginas, revista)</translation>
    </message>
    <message>
        <source>Check if the automatic data was for a different article</source>
        <translation>Marque se os dados automáticos eram de outro artigo</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvar</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Outro</translation>
    </message>
    <message>
        <source>Journal article</source>
        <translation>Artigo de periódico</translation>
    </message>
    <message>
        <source>Conference paper</source>
        <translation>Artigo de conferência</translation>
    </message>
    <message>
        <source>Book chapter</source>
        <translation>Capítulo de livro</translation>
    </message>
    <message>
        <source>Book</source>
        <translation>Livro</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>Relatório</translation>
    </message>
    <message>
        <source>Thesis</source>
        <translation>Tese</translation>
    </message>
    <message>
        <source>Preprint</source>
        <translation>Preprint</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Issue</source>
        <translation>Número</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Páginas</translation>
    </message>
    <message>
        <source>Publisher</source>
        <translation>Editora</translation>
    </message>
    <message>
        <source>DOI</source>
        <translation>DOI</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Link</translation>
    </message>
</context>
<context>
    <name>NewWorkDialog</name>
    <message>
        <source>New project</source>
        <translation>Novo trabalho</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Criar</translation>
    </message>
</context>
<context>
    <name>ReferencesModel</name>
    <message>
        <source>0 excerpts</source>
        <translation>0 trechos</translation>
    </message>
    <message>
        <source>1 excerpt</source>
        <translation>1 trecho</translation>
    </message>
    <message>
        <source>%1 excerpts</source>
        <translation>%1 trechos</translation>
    </message>
    <message>
        <source>0 articles</source>
        <translation>0 artigos</translation>
    </message>
    <message>
        <source>1 article</source>
        <translation>1 artigo</translation>
    </message>
    <message>
        <source>%1 articles</source>
        <translation>%1 artigos</translation>
    </message>
</context>
<context>
    <name>ReferencesScreen</name>
    <message>
        <source>My references</source>
        <translation>Minhas referências</translation>
    </message>
    <message>
        <source>New project</source>
        <translation>Novo trabalho</translation>
    </message>
    <message>
        <source>No projects yet</source>
        <translation>Nenhum trabalho ainda</translation>
    </message>
    <message>
        <source>Choose a project</source>
        <translation>Escolha um trabalho</translation>
    </message>
</context>
<context>
    <name>WorkView</name>
    <message>
        <source>Comment</source>
        <translation>Comentário</translation>
    </message>
    <message>
        <source>Rename project</source>
        <translation>Renomear trabalho</translation>
    </message>
    <message>
        <source>Delete project?</source>
        <translation>Apagar trabalho?</translation>
    </message>
    <message>
        <source> and its saved excerpts will be deleted from all devices.</source>
        <translation> e os trechos guardados nele serão apagados de todos os aparelhos.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Apagar</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Voltar</translation>
    </message>
    <message>
        <source>Project options</source>
        <translation>Mais opções do trabalho</translation>
    </message>
    <message>
        <source>Format: </source>
        <translation>Formato: </translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Formato</translation>
    </message>
    <message>
        <source>Include my comments</source>
        <translation>Incluir meus comentários</translation>
    </message>
    <message>
        <source>Export Word</source>
        <translation>Exportar Word</translation>
    </message>
    <message>
        <source>Export PDF</source>
        <translation>Exportar PDF</translation>
    </message>
    <message>
        <source>Export notes (Markdown)</source>
        <translation>Exportar notas (Markdown)</translation>
    </message>
    <message>
        <source>No excerpts saved in this project yet.</source>
        <translation>Nenhum trecho guardado neste trabalho ainda.</translation>
    </message>
    <message>
        <source>incomplete data</source>
        <translation>dados incompletos</translation>
    </message>
    <message>
        <source>open in article</source>
        <translation>abrir no artigo</translation>
    </message>
    <message>
        <source>edit comment</source>
        <translation>editar comentário</translation>
    </message>
    <message>
        <source>comment</source>
        <translation>comentar</translation>
    </message>
    <message>
        <source>Delete excerpt</source>
        <translation>Apagar trecho</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Renomear</translation>
    </message>
    <message>
        <source>Delete project</source>
        <translation>Apagar trabalho</translation>
    </message>
    <message>
        <source>Save the exported document</source>
        <translation>Salvar o documento exportado</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvar</translation>
    </message>
</context>
<context>
    <name>WorkViewModel</name>
    <message>
        <source>Deleted article</source>
        <translation>Artigo apagado</translation>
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
        <source>Saved “%1”</source>
        <translation>“%1” foi salvo</translation>
    </message>
    <message>
        <source>Could not save “%1”: %2</source>
        <translation>Não foi possível salvar “%1”: %2</translation>
    </message>
</context>
<context>
    <name>SelectionBar</name>
    <message>
        <source>Highlight</source>
        <translation>Marca-texto</translation>
    </message>
    <message>
        <source>Reference</source>
        <translation>Referência</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
</context>
<context>
    <name>SidePanel</name>
    <message>
        <source>References</source>
        <translation>Referências</translation>
    </message>
    <message>
        <source>Close panel</source>
        <translation>Fechar painel</translation>
    </message>
    <message>
        <source>No project yet: &quot;Reference&quot; opens the dialog to create one.</source>
        <translation>Nenhum trabalho ainda: &quot;Referência&quot; abre a janela para criar um.</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Trabalho</translation>
    </message>
    <message>
        <source>Reference saves to this project · Shift + Reference opens the dialog</source>
        <translation>Referência guarda direto neste trabalho · Shift + Referência abre a janela</translation>
    </message>
</context>
<context>
    <name>SidePanelModel</name>
    <message>
        <source>0 excerpts</source>
        <translation>0 trechos</translation>
    </message>
    <message>
        <source>1 excerpt</source>
        <translation>1 trecho</translation>
    </message>
    <message>
        <source>%1 excerpts</source>
        <translation>%1 trechos</translation>
    </message>
</context>
<context>
    <name>SaveSheet</name>
    <message>
        <source>Save reference</source>
        <translation>Salvar referência</translation>
    </message>
    <message>
        <source>Which project?</source>
        <translation>Em qual trabalho?</translation>
    </message>
    <message>
        <source>New project</source>
        <translation>Novo trabalho</translation>
    </message>
    <message>
        <source>Comment (optional)</source>
        <translation>Comentário (opcional)</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvar</translation>
    </message>
</context>
<context>
    <name>AddToCollectionSheet</name>
    <message>
        <source>Add to collection</source>
        <translation>Adicionar à coleção</translation>
    </message>
    <message>
        <source>+ New collection</source>
        <translation>+ Nova coleção</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvar</translation>
    </message>
</context>
<context>
    <name>CollectionScreen</name>
    <message>
        <source>Back</source>
        <translation>Voltar</translation>
    </message>
    <message>
        <source>Collection options</source>
        <translation>Opções da coleção</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Renomear</translation>
    </message>
    <message>
        <source>Delete collection</source>
        <translation>Apagar coleção</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Apagar</translation>
    </message>
    <message>
        <source>+ Add articles</source>
        <translation>+ Adicionar artigos</translation>
    </message>
    <message>
        <source>No articles in this collection.</source>
        <translation>Nenhum artigo nesta coleção.</translation>
    </message>
    <message>
        <source>No articles found.</source>
        <translation>Nenhum artigo encontrado.</translation>
    </message>
</context>
<context>
    <name>Collections</name>
    <message>
        <source>0 collections</source>
        <translation>0 coleções</translation>
    </message>
    <message>
        <source>1 collection</source>
        <translation>1 coleção</translation>
    </message>
    <message>
        <source>%1 collections</source>
        <translation>%1 coleções</translation>
    </message>
    <message>
        <source>0 articles</source>
        <translation>0 artigos</translation>
    </message>
    <message>
        <source>1 article</source>
        <translation>1 artigo</translation>
    </message>
    <message>
        <source>%1 articles</source>
        <translation>%1 artigos</translation>
    </message>
    <message>
        <source>0 read</source>
        <translation>0 lidos</translation>
    </message>
    <message>
        <source>1 read</source>
        <translation>1 lido</translation>
    </message>
    <message>
        <source>%1 read</source>
        <translation>%1 lidos</translation>
    </message>
    <message>
        <source>0 chosen</source>
        <translation>0 escolhidos</translation>
    </message>
    <message>
        <source>1 chosen</source>
        <translation>1 escolhido</translation>
    </message>
    <message>
        <source>%1 chosen</source>
        <translation>%1 escolhidos</translation>
    </message>
    <message>
        <source>%1 of %2 read</source>
        <translation>%1 de %2 lidos</translation>
    </message>
    <message>
        <source>Delete collection?</source>
        <translation>Apagar coleção?</translation>
    </message>
    <message>
        <source> will be deleted. Articles stay in your library.</source>
        <translation> será apagada. Os artigos continuam na estante.</translation>
    </message>
</context>
<context>
    <name>CollectionsView</name>
    <message>
        <source>No collections yet</source>
        <translation>Nenhuma coleção ainda</translation>
    </message>
    <message>
        <source>Group articles by topic, discipline, or project.</source>
        <translation>Junte artigos por tema, disciplina ou trabalho.</translation>
    </message>
    <message>
        <source>+ New collection</source>
        <translation>+ Nova coleção</translation>
    </message>
    <message>
        <source>Collections</source>
        <translation>Coleções</translation>
    </message>
</context>
<context>
    <name>ColorSwatch</name>
    <message>
        <source>Color </source>
        <translation>Cor </translation>
    </message>
</context>
<context>
    <name>NewCollectionSheet</name>
    <message>
        <source>Edit collection</source>
        <translation>Editar coleção</translation>
    </message>
    <message>
        <source>New collection</source>
        <translation>Nova coleção</translation>
    </message>
    <message>
        <source>This collection was deleted on another device. Saving creates it again with your changes.</source>
        <translation>Esta coleção foi apagada em outro dispositivo. Salvar cria a coleção de novo com as suas alterações.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>Description (optional)</source>
        <translation>Descrição (opcional)</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvar</translation>
    </message>
    <message>
        <source>Create collection</source>
        <translation>Criar coleção</translation>
    </message>
</context>
<context>
    <name>RenameCollectionDialog</name>
    <message>
        <source>Rename collection</source>
        <translation>Renomear coleção</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvar</translation>
    </message>
</context>
<context>
    <name>ResultCard</name>
    <message>
        <source>Open PDF</source>
        <translation>PDF aberto</translation>
    </message>
    <message>
        <source>Abstract only</source>
        <translation>Só resumo</translation>
    </message>
    <message>
        <source>Adding to the library</source>
        <translation>Adicionando à estante</translation>
    </message>
    <message>
        <source>✓ In library</source>
        <translation>✓ Na estante</translation>
    </message>
    <message>
        <source>Open page</source>
        <translation>Abrir página</translation>
    </message>
    <message>
        <source>+ Library</source>
        <translation>+ Estante</translation>
    </message>
</context>
<context>
    <name>SearchScreen</name>
    <message>
        <source>Your sources</source>
        <translation>Suas fontes</translation>
    </message>
    <message>
        <source>Manage</source>
        <translation>Gerenciar</translation>
    </message>
    <message>
        <source>Search articles</source>
        <translation>Buscar artigos</translation>
    </message>
    <message>
        <source>Title, author, DOI, or subject</source>
        <translation>Título, autor, DOI ou assunto</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>Limpar busca</translation>
    </message>
    <message>
        <source>Search works better in English</source>
        <translation>Busca melhor em inglês</translation>
    </message>
    <message>
        <source>Most papers are in English: English terms return more results.</source>
        <translation>A maioria dos artigos está em inglês: termos em inglês trazem mais resultados.</translation>
    </message>
    <message>
        <source>Recent searches</source>
        <translation>Buscas recentes</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Limpar</translation>
    </message>
    <message>
        <source>Load more</source>
        <translation>Carregar mais</translation>
    </message>
    <message>
        <source>Nothing found in your sources</source>
        <translation>Nada encontrado nas suas fontes</translation>
    </message>
    <message>
        <source>Most papers are in English. Try searching in English, with fewer words, or connect more sources.</source>
        <translation>A maioria dos artigos está em inglês. Tente buscar em inglês, com menos palavras, ou conecte mais fontes.</translation>
    </message>
    <message>
        <source>Connect sources</source>
        <translation>Conectar fontes</translation>
    </message>
    <message>
        <source>No internet connection</source>
        <translation>Sem conexão com a internet</translation>
    </message>
    <message>
        <source>Article search needs the internet. Your Library is still available offline.</source>
        <translation>A busca de artigos precisa de internet. A sua Estante continua disponível para ler offline.</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Tentar de novo</translation>
    </message>
    <message>
        <source>Could not search</source>
        <translation>Não foi possível buscar</translation>
    </message>
</context>
<context>
    <name>SearchScreenModel</name>
    <message>
        <source>In %1</source>
        <translation>Em %1</translation>
    </message>
    <message>
        <source>Searching in %1…</source>
        <translation>Buscando em %1…</translation>
    </message>
    <message>
        <source>1 result</source>
        <translation>1 resultado</translation>
    </message>
    <message>
        <source>%1 results</source>
        <translation>%1 resultados</translation>
    </message>
    <message>
        <source>some sources did not respond</source>
        <translation>algumas fontes não responderam</translation>
    </message>
    <message>
        <source>The server&apos;s answer could not be read.</source>
        <translation>Não foi possível ler a resposta do servidor.</translation>
    </message>
    <message>
        <source>No internet connection</source>
        <translation>Sem conexão com a internet</translation>
    </message>
    <message>
        <source>Could not open the page</source>
        <translation>Não foi possível abrir a página</translation>
    </message>
</context>
<context>
    <name>Shortcuts</name>
    <message>
        <source>Move a page of articles up or down</source>
        <translation>Subir ou descer uma página de artigos</translation>
    </message>
    <message>
        <source>Go to the first or the last article</source>
        <translation>Ir ao primeiro ou ao último artigo</translation>
    </message>
    <message>
        <source>Move between articles</source>
        <translation>Mover-se entre os artigos</translation>
    </message>
    <message>
        <source>Open the article</source>
        <translation>Abrir o artigo</translation>
    </message>
    <message>
        <source>Close the title search</source>
        <translation>Fechar a busca por título</translation>
    </message>
    <message>
        <source>Sync the library now</source>
        <translation>Sincronizar a estante agora</translation>
    </message>
    <message>
        <source>Import PDFs</source>
        <translation>Importar PDFs</translation>
    </message>
    <message>
        <source>Save the comment</source>
        <translation>Salvar o comentário</translation>
    </message>
    <message>
        <source>Select or deselect the article</source>
        <translation>Selecionar ou desmarcar o artigo</translation>
    </message>
    <message>
        <source>Select the articles up to this one</source>
        <translation>Selecionar os artigos até este</translation>
    </message>
    <message>
        <source>Select all the articles shown</source>
        <translation>Selecionar todos os artigos mostrados</translation>
    </message>
    <message>
        <source>End the selection</source>
        <translation>Sair da seleção</translation>
    </message>
    <message>
        <source>Open the collection (collections view)</source>
        <translation>Abrir a coleção (modo coleções)</translation>
    </message>
    <message>
        <source>Go to the search box</source>
        <translation>Ir para a caixa de busca</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Clear the search</source>
        <translation>Limpar a busca</translation>
    </message>
    <message>
        <source>New project</source>
        <translation>Novo trabalho</translation>
    </message>
    <message>
        <source>Scroll down or up a little</source>
        <translation>Rolar um pouco para baixo ou para cima</translation>
    </message>
    <message>
        <source>Scroll down a page</source>
        <translation>Descer uma página</translation>
    </message>
    <message>
        <source>Scroll up a page</source>
        <translation>Subir uma página</translation>
    </message>
    <message>
        <source>Go to the beginning or the end</source>
        <translation>Ir para o início ou o fim</translation>
    </message>
    <message>
        <source>Larger text</source>
        <translation>Texto maior</translation>
    </message>
    <message>
        <source>Smaller text</source>
        <translation>Texto menor</translation>
    </message>
    <message>
        <source>Select all the text</source>
        <translation>Selecionar todo o texto</translation>
    </message>
    <message>
        <source>Copy the selection</source>
        <translation>Copiar a seleção</translation>
    </message>
    <message>
        <source>Highlight the selection</source>
        <translation>Marcar a seleção com marca-texto</translation>
    </message>
    <message>
        <source>Save the selection as a reference</source>
        <translation>Salvar a seleção como referência</translation>
    </message>
    <message>
        <source>Save the selection as a reference, choosing the project</source>
        <translation>Salvar a seleção como referência, escolhendo o trabalho</translation>
    </message>
    <message>
        <source>Go to the selection&apos;s actions</source>
        <translation>Ir para as ações da seleção</translation>
    </message>
    <message>
        <source>Run the selection action in focus</source>
        <translation>Executar a ação da seleção em foco</translation>
    </message>
    <message>
        <source>Clear the selection, else close the find bar, else go back</source>
        <translation>Limpar a seleção; sem seleção, fechar a busca; sem busca, voltar</translation>
    </message>
    <message>
        <source>Close the PDF</source>
        <translation>Fechar o PDF</translation>
    </message>
    <message>
        <source>Go to the next field, or send the form</source>
        <translation>Ir para o próximo campo, ou enviar o formulário</translation>
    </message>
    <message>
        <source>Go to Home</source>
        <translation>Ir para Início</translation>
    </message>
    <message>
        <source>Go to Search</source>
        <translation>Ir para Buscar</translation>
    </message>
    <message>
        <source>Go to Library</source>
        <translation>Ir para Estante</translation>
    </message>
    <message>
        <source>Go to References</source>
        <translation>Ir para Referências</translation>
    </message>
    <message>
        <source>Go to Profile</source>
        <translation>Ir para Perfil</translation>
    </message>
    <message>
        <source>Go back</source>
        <translation>Voltar</translation>
    </message>
    <message>
        <source>Show the keyboard shortcuts</source>
        <translation>Mostrar os atalhos de teclado</translation>
    </message>
    <message>
        <source>Go to the next or the previous control</source>
        <translation>Ir para o controle seguinte ou o anterior</translation>
    </message>
    <message>
        <source>Press the button in focus</source>
        <translation>Acionar o botão em foco</translation>
    </message>
    <message>
        <source>Quit Velmo</source>
        <translation>Sair do Velmo</translation>
    </message>
    <message>
        <source>On this screen</source>
        <translation>Nesta tela</translation>
    </message>
    <message>
        <source>Moving around</source>
        <translation>Navegação</translation>
    </message>
    <message>
        <source>Everywhere</source>
        <translation>Em qualquer tela</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Espaço</translation>
    </message>
    <message>
        <source>Back key</source>
        <translation>Tecla Voltar</translation>
    </message>
    <message>
        <source>Show or hide the outline</source>
        <translation>Mostrar ou ocultar o sumário</translation>
    </message>
    <message>
        <source>Move in the outline and go to the heading</source>
        <translation>Percorrer o sumário e ir ao título</translation>
    </message>
    <message>
        <source>Find in the article</source>
        <translation>Buscar no artigo</translation>
    </message>
    <message>
        <source>Go to the next match</source>
        <translation>Ir ao próximo resultado</translation>
    </message>
    <message>
        <source>Go to the previous match</source>
        <translation>Ir ao resultado anterior</translation>
    </message>
    <message>
        <source>Search all the text of the library</source>
        <translation>Buscar em todo o texto da estante</translation>
    </message>
    <message>
        <source>Move between the articles of a section</source>
        <translation>Passar de um artigo a outro da seção</translation>
    </message>
    <message>
        <source>Open the article or the passage</source>
        <translation>Abrir o artigo ou o trecho</translation>
    </message>
</context>
<context>
    <name>ShortcutsSheet</name>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>Atalhos de teclado</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
</context>
<context>
    <name>TextSearchResults</name>
    <message>
        <source>No text matches “%1”.</source>
        <translation>Nenhum texto corresponde a “%1”.</translation>
    </message>
    <message>
        <source>1 article</source>
        <translation>1 artigo</translation>
    </message>
    <message>
        <source>%1 articles</source>
        <translation>%1 artigos</translation>
    </message>
    <message>
        <source>Highlight: </source>
        <translation>Marca-texto: </translation>
    </message>
    <message>
        <source>Excerpt: </source>
        <translation>Trecho: </translation>
    </message>
</context>
<context>
    <name>SortButton</name>
    <message>
        <source>Date added</source>
        <translation>Data de inclusão</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Título</translation>
    </message>
    <message>
        <source>First author</source>
        <translation>Primeiro autor</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Ano</translation>
    </message>
    <message>
        <source>Last read</source>
        <translation>Última leitura</translation>
    </message>
    <message>
        <source>Sort</source>
        <translation>Ordenar</translation>
    </message>
</context>
</TS>
