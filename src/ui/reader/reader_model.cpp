/*
 * Turns one article into what the reading list displays, and the list's movements back into a
 * saved position. open() loads the content once and connects to the library, the annotations and
 * the settings; their notifications can lead to showContent(), which recomputes the marks and
 * hands one content to the list, selection, find and outline. Positions are kept on the original
 * text in both languages and mapped to and from the translation. Members such as m_marksTheme and
 * m_lastStatus remember what was last shown, so a broad "changed" signal can be compared against
 * them. Once close() has set m_closed, late callbacks return early.
 */
#include "reader_model.h"

#include "app/file_places.h"
#include "app/messages.h"
#include "data/local_store.h"
#include "l10n/api_errors.h"
#include "l10n/app_localizations.h"
#include "media_image_provider.h"
#include "reader_colors.h"
#include "screen_context.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"
#include "references/markdown_notes.h"
#include "state/settings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>
#include <QQuickItem>

#include <cmath>

namespace velmo {

ReaderModel::ReaderModel(QObject *parent)
    : QObject(parent)
    , m_settings(applicationSettings())
    , m_blocks(new BlockListModel(this))
    , m_selection(new ReaderSelection(this))
    , m_outline(new OutlineModel(this))
    , m_find(new ReaderFind(this))
{
    connect(m_find, &ReaderFind::marksChanged, this, [this] { m_blocks->setFound(m_find->marks()); });
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &ReaderModel::flush);
    m_flashTimer.setSingleShot(true);
    connect(&m_flashTimer, &QTimer::timeout, this, [this] {
        m_flashId.clear();
        Q_EMIT flashIdChanged();
    });
}

// Delegates to the QML constructor for the children and timers, then replaces the application
// settings with the given ones. The settings are held by plain pointer and must outlive the model,
// while the library and annotations are held by QPointer.
ReaderModel::ReaderModel(LibraryController &library, AnnotationsController *annotations, AppSettings &settings,
    QString articleId, std::optional<qint64> startBlock, QObject *parent)
    : ReaderModel(parent)
{
    m_settings = &settings;
    m_library = &library;
    m_annotations = annotations;
    m_articleId = std::move(articleId);
    m_startBlock = startBlock;
}

ReaderModel::~ReaderModel()
{
    // Does nothing when the view has closed the model already; otherwise the pending position is
    // still saved.
    close();
}

void ReaderModel::componentComplete()
{
    // There is no engine when the object was not created by QML, and then no provider is
    // installed.
    if (QQmlEngine *engine = qmlEngine(this))
        MediaImageProvider::installOn(*engine);
    open();
}

void ReaderModel::setLibrary(LibraryController *library)
{
    if (library == m_library)
        return;
    m_library = library;
    Q_EMIT controllersChanged();
}

void ReaderModel::setAnnotations(AnnotationsController *annotations)
{
    if (annotations == m_annotations)
        return;
    m_annotations = annotations;
    Q_EMIT controllersChanged();
}

void ReaderModel::setArticleId(const QString &id)
{
    if (id == m_articleId)
        return;
    m_articleId = id;
    Q_EMIT articleIdChanged();
}

void ReaderModel::setStartBlock(int block)
{
    // Block 0 is a real place to open at, so only negative values mean "no start block": -1
    // becomes nullopt and open() falls back to the stored position.
    const std::optional<qint64> start = block >= 0 ? std::optional<qint64>(block) : std::nullopt;
    if (start == m_startBlock)
        return;
    m_startBlock = start;
    Q_EMIT startBlockChanged();
}

QString ReaderModel::text(const char *source) const
{
    if (!m_settings)
        return QString::fromUtf8(source);
    return interfaceL10n(*m_settings).translate("ReaderModel", source);
}

// --- Opening ---------------------------------------------------------------------------------

void ReaderModel::open()
{
    if (m_opened || m_closed)
        return;
    // Set before the checks below, so the one attempt is used up even when it ends early, as for
    // an article still downloading.
    m_opened = true;
    if (!m_library || !m_settings)
        return;
    const LocalArticlePtr article = m_library->byId(m_articleId);
    if (!article || !article->downloadedConvertedAt) {
        Q_EMIT titleChanged();
        return; // still downloading: nothing is loaded and nothing listened to
    }
    // Paired with endReading() in close(), which m_began guards: an article that never got this
    // far is not ended either.
    m_library->beginReading(m_articleId);
    m_began = true;

    try {
        QFile file(m_library->store().contentFile(m_articleId));
        if (!file.open(QIODevice::ReadOnly))
            throw DecodeError("the content file cannot be read");
        m_content = std::make_shared<const ArticleContent>(ArticleContent::parse(file.readAll()));
    } catch (const std::exception &) {
        // The failure is only remembered here. The rest of open() still runs, so the listeners are
        // connected and phaseChanged announces Phase::Failed.
        m_loadFailed = true;
    }
    if (m_content) {
        // An explicit start block wins over the stored position. The index is clamped because a
        // stored one may lie beyond the blocks of the content just loaded.
        const qint64 start = m_startBlock ? *m_startBlock : (article->progress ? article->progress->blockIndex : 0);
        m_initialIndex = m_currentBlock = clampBlockIndex(*m_content, start);
        m_shownPercent = article->progress ? article->progress->percent : 0;
        // The offset within the block belongs to the stored position, so it is dropped when an
        // explicit start block is given. A value above 0 makes onPositions() call restoreLine()
        // once the list has reported its items.
        m_pendingOffset = !m_startBlock && article->progress ? article->progress->charOffset : 0;
        const QString id = m_articleId;
        QPointer<LibraryController> library = m_library;
        // Captures a guarded library pointer and a copy of the id rather than the model, so a
        // resolver that outlives the library returns an empty name instead of following a dangling
        // pointer.
        m_blocks->setAssetResolver(
            [library, id](const QString &name) { return library ? library->store().assetFile(id, name) : QString(); });
    }

    if (m_annotations)
        m_annotationsConnection
            = connect(m_annotations, &AnnotationsController::changed, this, &ReaderModel::refreshMarks);
    loadTranslation();
    // Recorded before listening to the library, so an error that was already there on opening is
    // not announced by onLibrary() as a new one.
    m_lastStatus = article->meta.translation.status;
    m_awaitingTranslation = !m_translation && article->meta.translation.isWorking();
    m_libraryConnection = connect(m_library, &LibraryController::changed, this, &ReaderModel::onLibrary);
    updatePolling();
    // The appearance is noted before connecting, so the first settings notification is compared
    // with what is on screen and not with the members' initial values.
    m_theme = theme();
    m_fontSize = fontSize();
    m_fontFamily = fontFamily();
    m_settingsConnection = connect(m_settings, &AppSettings::changed, this, &ReaderModel::onSettings);
    showContent();
    Q_EMIT phaseChanged();
    Q_EMIT titleChanged();
    Q_EMIT progressChanged();
    Q_EMIT translationChanged();
    Q_EMIT appearanceChanged();
    Q_EMIT panelChanged();
}

ReaderModel::Phase ReaderModel::phase() const
{
    // Loaded content decides first. Without it, Downloading also covers a model that has not been
    // opened yet.
    if (m_content)
        return Phase::Ready;
    return m_loadFailed ? Phase::Failed : Phase::Downloading;
}

const ArticleContent *ReaderModel::shown() const
{
    // Null until the content is loaded, so callers check it before use.
    return translationShown() ? m_translatedContent.get() : m_content.get();
}

QString ReaderModel::title() const
{
    if (translationShown() && m_translation->title)
        return *m_translation->title;
    const LocalArticlePtr article = m_library ? m_library->byId(m_articleId) : nullptr;
    return article ? article->meta.displayTitle() : QString();
}

QString ReaderModel::percentText() const
{
    // Rounded to the nearest whole number: a share of 0.426 gives "43%".
    return QStringLiteral("%1%").arg(std::lround(m_shownPercent * 100));
}

// --- Marks and the shown content ---------------------------------------------------------------

void ReaderModel::showContent()
{
    if (!m_content)
        return;
    const bool translated = translationShown();
    const std::shared_ptr<const ArticleContent> target = translated ? m_translatedContent : m_content;
    // These two record what the marks are computed for; onSettings() compares them with the
    // current state to decide whether to call this method again.
    m_marksTheme = theme();
    m_marksTranslated = translated;
    // Annotations are anchored on the original, so it is passed along even when the translation is
    // shown. m_refound can be kept between calls because m_content is not replaced after open().
    m_marks = computeMarks(*m_content, *target, translated ? m_translation.get() : nullptr,
        m_annotations ? m_annotations->excerptsInArticle(m_articleId) : QList<Excerpt>(),
        m_annotations ? m_annotations->highlightsOf(m_articleId) : QList<Highlight>(), theme(), &m_refound);
    m_blocks->setTheme(theme());
    // Compared by pointer: a reloaded translation is a new object and replaces the list's content.
    // When only an annotation or the theme changed, the object is the same and the list just gets
    // new marks.
    if (translated != m_contentTranslated || m_blocks->content() != target.get()) {
        m_contentTranslated = translated;
        m_selection->setContent(target);
        m_blocks->setContent(target, m_marks);
    } else {
        m_blocks->setMarks(m_marks);
    }
    const ReaderColors colors = readerColors(theme());
    m_find->setColors(colors.match, colors.currentMatch);
    m_find->setContent(target);
    m_outline->setContent(target);
}

void ReaderModel::refreshMarks()
{
    if (m_closed || !m_content)
        return;
    showContent();
}

// --- Position ----------------------------------------------------------------------------------

void ReaderModel::noteUserScroll()
{
    m_userScrolled = true;
}

void ReaderModel::updateVisibleItems(QQuickItem *list)
{
    // The height is a divisor below, so a list that has not been laid out yet is skipped.
    if (!list || list->height() <= 0)
        return;
    auto *contentItem = list->property("contentItem").value<QQuickItem *>();
    if (!contentItem)
        return;
    const double height = list->height();
    m_listBox = QRectF(list->mapToScene(QPointF(0, 0)), list->size());
    QList<VisibleItem> items;
    const QList<QQuickItem *> children = contentItem->childItems();
    for (QQuickItem *child : children) {
        const QVariant index = child->property("blockIndex");
        // The content item can hold children that are not blocks, and delegates that are hidden;
        // neither counts as being on screen.
        if (!index.isValid() || !child->isVisible() || index.toInt() < 0)
            continue;
        // Edges become fractions of the viewport. In a list 800 high, a delegate 600 high whose
        // top is 200 above the edge spans -0.25 to 0.5.
        const double top = child->mapToItem(list, QPointF(0, 0)).y();
        items.append(VisibleItem{index.toInt(), top / height, (top + child->height()) / height});
    }
    // Child items come in no guaranteed block order, so they are sorted by index before use.
    std::sort(items.begin(), items.end(), [](const VisibleItem &a, const VisibleItem &b) { return a.index < b.index; });
    onPositions(items);
}

void ReaderModel::jumpToBlock(int index)
{
    const ArticleContent *content = shown();
    if (!content || m_closed || index < 0 || index >= content->blocks.size())
        return;
    // Comes before the signal, so the positions that the jump causes already count as progress.
    noteUserScroll();
    Q_EMIT jumpRequested(index, 0);
}

void ReaderModel::onPositions(const QList<VisibleItem> &items)
{
    m_visible = items;
    const ArticleContent *content = shown();
    if (!m_content || !content || m_closed)
        return;
    // The outline and the find bar follow every report, including those before the user has
    // scrolled; only the progress further down waits for that.
    const qint64 reading = OutlineModel::readingBlock(items);
    if (reading >= 0) {
        m_outline->setReadingBlock(reading);
        m_find->setOrigin(reading);
    }
    // The restore takes this report for itself and returns. If the user scrolls first, it is
    // skipped for good, so the page does not jump away under them.
    if (m_pendingOffset > 0 && !m_userScrolled) {
        restoreLine(items);
        return;
    }
    if (!m_userScrolled)
        return; // positions caused by opening, restoring or jumping are not progress
    const std::optional<ReadingPosition> position = positionFromVisible(*content, items);
    if (!position)
        return;
    const qint64 block = position->blockIndex;
    // The offset found on the translated text is mapped back to the original, so the saved
    // position means the same place whichever language is shown next time.
    const qint64 offset
        = translationShown() ? m_translation->toOriginalOffset(block, position->charOffset) : position->charOffset;
    // The share is also measured on the original. Reaching the end gives exactly 1.0, since a
    // position taken from the visible blocks may lie before the last character.
    const double percent = reachedEnd(*content, items) ? 1.0 : percentAt(*m_content, block, offset);
    m_pendingProgress = Progress{block, offset, percent, m_library ? m_library->clock()() : 0};
    // A move within the block that leaves the share unchanged emits nothing, yet its offset is in
    // m_pendingProgress and will be saved.
    if (percent != m_shownPercent || block != m_currentBlock) {
        m_shownPercent = percent;
        m_currentBlock = block;
        Q_EMIT progressChanged();
    }
    // Starting a running timer restarts it, so the save waits for a pause. With the default 800
    // ms, movements at 0 and 500 ms lead to one flush at 1300 ms.
    m_flushTimer.start(m_durations.flush);
}

// Moves the list from the top of the initial block to the stored line inside it. This needs the
// block's measured edges, which is why it waits for a position report instead of running in
// open().
void ReaderModel::restoreLine(const QList<VisibleItem> &items)
{
    qint64 offset = m_pendingOffset;
    if (translationShown())
        offset = m_translation->toTranslatedOffset(m_initialIndex, offset);
    m_pendingOffset = 0; // attempted once, even when it cannot be done
    const auto item = std::find_if(
        items.cbegin(), items.cend(), [this](const VisibleItem &i) { return i.index == m_initialIndex; });
    if (item == items.cend() || offset <= 0)
        return;
    const double alignment = restoreAlignment(*shown(), m_initialIndex, offset, *item);
    if (alignment != 0)
        Q_EMIT jumpRequested(int(m_initialIndex), alignment);
}

void ReaderModel::flush()
{
    if (!m_pendingProgress || !m_library)
        return;
    // Taken out before the save starts, so a position noted while it runs is kept for the next
    // flush instead of being cleared with this one.
    const Progress progress = *m_pendingProgress;
    m_pendingProgress.reset();
    runDetached(m_library->saveProgress(m_articleId, progress), "saving the reading position");
}

// --- Appearance ---------------------------------------------------------------------------------

ReaderTheme ReaderModel::theme() const
{
    return m_settings ? m_settings->theme() : ReaderTheme::light;
}

QString ReaderModel::themeName() const
{
    return readerThemeName(theme());
}

QColor ReaderModel::pageColor() const
{
    return QColor::fromRgba(readerColors(theme()).page);
}

QColor ReaderModel::textColor() const
{
    return QColor::fromRgba(readerColors(theme()).text);
}

VelmoPalette ReaderModel::panelPalette() const
{
    // The sepia theme takes the light palette; the page colour set below is what tells its panel
    // from the light theme's.
    VelmoPalette palette = theme() == ReaderTheme::dark ? VelmoPalette::dark() : VelmoPalette::light();
    palette.background = pageColor();
    return palette;
}

QColor ReaderModel::codeColor() const
{
    return QColor::fromRgba(readerColors(theme()).code);
}

double ReaderModel::fontSize() const
{
    return m_settings ? m_settings->fontSize() : AppSettings::defaultFontSize;
}

QString ReaderModel::fontFamily() const
{
    return m_settings ? m_settings->fontFamily() : QStringLiteral("Literata");
}

void ReaderModel::setTheme(const QString &name)
{
    // An unknown name gives no value and leaves the theme as it is.
    if (const std::optional<ReaderTheme> value = readerThemeFromName(name); value && m_settings)
        m_settings->setTheme(*value);
}

void ReaderModel::setFontFamily(const QString &family)
{
    if (m_settings && family != m_settings->fontFamily())
        m_settings->setFontFamily(family);
}

void ReaderModel::setFontSize(double size)
{
    // Compared after rounding, so a slider moving from 18 to 18.3 writes nothing, while 18.6 is
    // stored as 19.
    if (m_settings && std::round(size) != m_settings->fontSize())
        m_settings->setFontSize(std::round(size));
}

void ReaderModel::stepFontSize(int step)
{
    if (m_settings)
        setFontSize(std::clamp(std::round(fontSize()) + step, AppSettings::minFontSize, AppSettings::maxFontSize));
}

void ReaderModel::onSettings()
{
    if (m_closed)
        return;
    // The notification does not tell which setting changed. A new theme needs recoloured marks and
    // a new language needs the other content; showContent() serves both and updates the remembered
    // values, so a repeated notification does nothing.
    if (m_content && (m_marksTheme != theme() || m_marksTranslated != translationShown())) {
        const bool switched = m_marksTranslated != translationShown();
        showContent();
        if (switched) {
            Q_EMIT titleChanged();
            Q_EMIT translationChanged();
        }
    }
    if (m_theme != theme() || m_fontSize != fontSize() || m_fontFamily != fontFamily()) {
        m_theme = theme();
        m_fontSize = fontSize();
        m_fontFamily = fontFamily();
        Q_EMIT appearanceChanged();
    }
}

// --- Translation -------------------------------------------------------------------------------

bool ReaderModel::translationShown() const
{
    // The setting is a preference and not a promise: with it on, an article that has no loaded
    // translation still shows the original.
    return m_translation && m_translatedContent && m_settings && m_settings->readTranslated();
}

QString ReaderModel::translateMode() const
{
    const LocalArticlePtr article = m_library ? m_library->byId(m_articleId) : nullptr;
    if (!m_content || !article)
        return {};
    // The loaded translation is asked first, so the toggle stays available whatever the status
    // says.
    if (m_translation)
        return QStringLiteral("toggle");
    const TranslationInfo &info = article->meta.translation;
    if (info.status == QLatin1String("same_language"))
        return QStringLiteral("same-language");
    // A status of ready without a loaded translation means its file could not be used yet, which
    // the user sees as still working.
    if (info.isWorking() || info.isReady())
        return QStringLiteral("working");
    return QStringLiteral("request");
}

void ReaderModel::loadTranslation()
{
    const LocalArticlePtr article = m_library ? m_library->byId(m_articleId) : nullptr;
    const QString file = m_library ? m_library->store().translationFile(m_articleId) : QString();
    // The translation, its time and the translated content are set and cleared together, so none
    // of them can describe a different version from the others.
    if (!article || !m_content || !article->meta.translation.isReady() || !QFileInfo(file).isFile()) {
        m_translation.reset();
        m_translatedAt.reset();
        m_translatedContent.reset();
        return;
    }
    const TranslationInfo &info = article->meta.translation;
    // Called on every library change, so an unchanged translation time avoids reading the file
    // again. It also keeps the same pointer, by which onLibrary() sees that nothing new arrived.
    if (m_translation && m_translatedAt == info.translatedAt)
        return;
    std::shared_ptr<const ArticleTranslation> translation;
    try {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            throw DecodeError("the translation file cannot be read");
        translation = std::make_shared<const ArticleTranslation>(ArticleTranslation::parse(in.readAll()));
    } catch (const std::exception &) {
        translation.reset();
    }
    // The translation is applied to the blocks of m_content, so one made from another conversion
    // would not fit them and is refused.
    if (translation && translation->matchesConversion(article->downloadedConvertedAt)) {
        m_translation = translation;
        m_translatedAt = info.translatedAt;
        m_translatedContent = std::make_shared<const ArticleContent>(translation->apply(*m_content));
        return;
    }
    // Unreadable, or made from another conversion: the sync brings the current one.
    m_translation.reset();
    m_translatedAt.reset();
    m_translatedContent.reset();
    runDetached(m_library->discardTranslation(m_articleId), "discarding a stale translation");
}

QUrl ReaderModel::suggestedNotesFile() const
{
    QString name = title().trimmed();
    // These characters are not allowed in Windows file names, and the slash separates folders
    // everywhere: "Input/Output: why?" becomes "Input-Output- why-".
    for (const QChar c : {u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|'})
        name.replace(c, u'-');
    if (name.isEmpty())
        name = QStringLiteral("notes");
    return QUrl::fromLocalFile(QDir(startFolder(m_settings)).filePath(name + QStringLiteral(".md")));
}

bool ReaderModel::saveNotes(const QUrl &file)
{
    if (!m_library || !m_settings)
        return false;
    const AppLocalizations &l10n = interfaceL10n(*m_settings);
    const std::optional<ArticleNotes> notes
        = notesOfArticle(m_library->library(), m_articleId, m_library->store().contentFile(m_articleId));
    const QString path = savePath(file, QStringLiteral("md"));
    std::optional<QString> error;
    if (!notes) {
        error = text(QT_TRANSLATE_NOOP("ReaderModel", "The article is no longer in the library"));
    } else if (path.isEmpty()) {
        error = notALocalFile(file, l10n);
    } else {
        QByteArray bytes = articleNotesMarkdown(*notes).toUtf8();
        QBuffer markdown(&bytes);
        error = saveCopy(markdown, path, l10n);
    }
    // Without a local path there is still a name for the message, taken from the URL.
    const QString name = path.isEmpty() ? file.fileName() : QFileInfo(path).fileName();
    if (error) {
        // Both values go into one arg() call, which replaces the markers in a single pass; a file
        // name containing "%2" is therefore left as it is.
        Messages::instance()->show(text(QT_TRANSLATE_NOOP("ReaderModel", "Could not save “%1”: %2")).arg(name, *error));
        return false;
    }
    // Reached only after a successful save, so a failed one does not change the folder suggested
    // next time.
    rememberFolderOf(m_settings, path);
    Messages::instance()->show(text(QT_TRANSLATE_NOOP("ReaderModel", "Saved “%1”")).arg(name));
    return true;
}

void ReaderModel::toggleTranslation()
{
    if (!m_settings || !m_translation)
        return;
    showLanguage(!m_settings->readTranslated());
}

void ReaderModel::showLanguage(bool translated)
{
    // Read before the setting changes, because the list's reports after the switch could already
    // have moved m_currentBlock. Callers have checked m_settings.
    const qint64 block = m_currentBlock;
    m_selection->clear();
    m_settings->setReadTranslated(translated);
    // The list now shows the other language: keep the same block at the top, or the current match
    // of the find bar in view.
    QTimer::singleShot(0, this, [this, block] {
        if (m_closed)
            return;
        if (m_find->current() >= 0)
            m_find->reveal();
        else
            Q_EMIT jumpRequested(int(block), 0);
    });
}

void ReaderModel::requestTranslation()
{
    // Set before the request, so that a library change arriving during the call already finds it.
    // onLibrary() clears it when the translation arrives or fails.
    m_awaitingTranslation = true;
    runDetached(runAction(false), "requesting a translation");
}

void ReaderModel::reconvert()
{
    runDetached(runAction(true), "reconverting an article");
}

QString ReaderModel::reconvertExplanation() const
{
    return QLatin1Char('"') + title() + QLatin1Char('"') + text(" will be converted again from its PDF.");
}

QCoro::Task<> ReaderModel::runAction(bool reconvert)
{
    if (!m_library || m_busy)
        co_return;
    // The model can be destroyed while the request is awaited. After co_await no member may be
    // touched until this pointer has been checked.
    QPointer<ReaderModel> self(this);
    setBusy(true);
    QCoro::Task<std::optional<QString>> call
        = reconvert ? m_library->reconvert(m_articleId) : m_library->requestTranslation(m_articleId);
    const std::optional<QString> error = co_await call;
    if (!self || self->m_closed)
        co_return;
    setBusy(false);
    showError(error);
}

void ReaderModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void ReaderModel::showError(const std::optional<QString> &code)
{
    // No code means that the action succeeded, and nothing is shown.
    if (code && m_settings)
        Messages::instance()->show(localizeErrorCode(interfaceL10n(*m_settings), *code));
}

void ReaderModel::updatePolling()
{
    const LocalArticlePtr article = m_library ? m_library->byId(m_articleId) : nullptr;
    // The timer exists exactly while this holds, which polling() relies on. A running timer is
    // left alone, so its interval is not restarted by each library change.
    const bool working = article && article->meta.translation.isWorking() && !m_closed;
    if (working && !m_pollTimer) {
        m_pollTimer = new QTimer(this);
        m_pollTimer->setInterval(m_durations.poll);
        connect(m_pollTimer, &QTimer::timeout, this, [this] {
            if (m_library)
                runDetached(m_library->refreshArticle(m_articleId), "refreshing an article");
        });
        m_pollTimer->start();
    } else if (!working && m_pollTimer) {
        delete m_pollTimer;
        m_pollTimer = nullptr;
    }
}

void ReaderModel::onLibrary()
{
    if (m_closed)
        return;
    // Both are taken before loadTranslation() replaces the translation; the comparisons below need
    // the earlier state.
    const std::shared_ptr<const ArticleTranslation> before = m_translation;
    const bool shownBefore = translationShown();
    loadTranslation();
    const LocalArticlePtr article = m_library ? m_library->byId(m_articleId) : nullptr;
    const std::optional<QString> status
        = article ? std::optional<QString>(article->meta.translation.status) : std::nullopt;
    // Announced only on the change to "error", since the library notifies for other reasons while
    // the status stays the same. The status equals "error" only when there is an article, so it
    // can be dereferenced here.
    if (status == QLatin1String("error") && m_lastStatus != QLatin1String("error") && article->meta.translation.error)
        Messages::instance()->show(*article->meta.translation.error);
    m_lastStatus = status;
    if (status == QLatin1String("error"))
        m_awaitingTranslation = false;
    updatePolling();
    if (before != m_translation)
        showContent();
    // The translation asked for has arrived: shown at the same block, and said so.
    if (!before && m_translation && m_awaitingTranslation && m_settings) {
        // Cleared first, so the arrival is announced once. When the setting already asks for
        // translations, the showContent() call above has put it on screen and no switch is needed.
        m_awaitingTranslation = false;
        if (!m_settings->readTranslated())
            showLanguage(true);
        Messages::instance()->show(text(QT_TRANSLATE_NOOP("ReaderModel", "Translation ready: now showing Portuguese.")));
    }
    Q_EMIT titleChanged();
    Q_EMIT translationChanged();
    // A selection refers to the text it was made on and means nothing on the other language's
    // text.
    if (shownBefore != translationShown())
        m_selection->clear();
}

// --- PDF, highlights, closing ------------------------------------------------------------------

QString ReaderModel::pdfPath() const
{
    return m_library ? m_library->store().pdfFile(m_articleId) : QString();
}

QUrl ReaderModel::pdfUrl() const
{
    return QUrl::fromLocalFile(pdfPath());
}

bool ReaderModel::pdfExists() const
{
    return QFileInfo(pdfPath()).isFile();
}

int ReaderModel::pdfPage() const
{
    // Page 1 is the answer whenever no page is known: no content, no blocks, or a block without a
    // page number of at least 1.
    if (!m_content || m_content->blocks.isEmpty())
        return 1;
    const Block &block = m_content->blocks.at(clampBlockIndex(*m_content, m_currentBlock));
    return block.page && *block.page >= 1 ? int(*block.page) : 1;
}

QString ReaderModel::pdfTitle() const
{
    const LocalArticlePtr article = m_library ? m_library->byId(m_articleId) : nullptr;
    // Takes the article's own title and not title(), which may be the translated one, because the
    // PDF is the original.
    const QString title = article ? article->meta.displayTitle() : QString();
    return title.trimmed().isEmpty() ? text(QT_TRANSLATE_NOOP("ReaderModel", "Original PDF")) : title;
}

void ReaderModel::tapHighlight(const QString &highlightId)
{
    if (!highlightId.isEmpty())
        Q_EMIT highlightTapped(highlightId);
}

void ReaderModel::close()
{
    if (m_closed)
        return;
    // Set first, so callbacks that arrive during the steps below, or later, find the model closed.
    m_closed = true;
    m_flushTimer.stop();
    m_flashTimer.stop();
    delete m_pollTimer;
    m_pollTimer = nullptr;
    disconnect(m_libraryConnection);
    disconnect(m_annotationsConnection);
    disconnect(m_settingsConnection);
    // With the flush timer stopped, a position still waiting for it is taken over here and saved
    // by the call below.
    const std::optional<Progress> pending = std::exchange(m_pendingProgress, std::nullopt);
    if (!m_began || !m_library)
        return;
    // After the screen is gone: the last position first, then the article is no longer read (which
    // starts the sync that sends that position).
    QPointer<LibraryController> library = m_library;
    const QString id = m_articleId;
    // The library is the context object, not the model: close() also runs from the destructor, and
    // a call tied to the model would be dropped with it. For the same reason the lambda holds
    // copies and never uses the model.
    QTimer::singleShot(0, m_library, [library, id, pending] {
        if (!library)
            return;
        if (pending)
            runDetached(library->saveProgress(id, *pending), "saving the reading position");
        library->endReading(id);
    });
}

} // namespace velmo
