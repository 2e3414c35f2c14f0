#pragma once

// The reader screen's state and algorithms: opening an article (or telling that it is still
// downloading or could not be opened), following the reading position with the 800 ms progress
// flush and the one-time line restore, the translation (loading, toggling, requesting, polling),
// the marks painted over the text, the reader's appearance settings, the original PDF, and closing
// (the last position saved before the article stops being read). Annotating from a selection
// (highlight, reference, copy) is in reader_annotating.cpp.

#include "block_list_model.h"
#include "data/models.h"
#include "outline_model.h"
#include "reader_find.h"
#include "reader_marks.h"
#include "reader_selection.h"
#include "reading/content.h"
#include "reading/reading_position.h"
#include "reading/translation.h"
#include "velmo_palette.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QVariantMap>
#include <QQmlParserStatus>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

class QQuickItem;

namespace velmo {

class AnnotationsController;
class AppSettings;
class LibraryController;

class ReaderModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // Set before the model is complete (QML) or given to the constructor (C++).
    Q_PROPERTY(velmo::LibraryController *library READ library WRITE setLibrary NOTIFY controllersChanged)
    Q_PROPERTY(
        velmo::AnnotationsController *annotations READ annotations WRITE setAnnotations NOTIFY controllersChanged)
    Q_PROPERTY(QString articleId READ articleId WRITE setArticleId NOTIFY articleIdChanged)
    // The block to open at (an excerpt's), or -1 to open at the stored position.
    Q_PROPERTY(int startBlock READ startBlock WRITE setStartBlock NOTIFY startBlockChanged)

    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(int initialIndex READ initialIndex NOTIFY phaseChanged)
    Q_PROPERTY(int currentBlock READ currentBlock NOTIFY progressChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY progressChanged)
    Q_PROPERTY(velmo::BlockListModel *blocks READ blocks CONSTANT)
    Q_PROPERTY(velmo::ReaderSelection *selection READ selection CONSTANT)
    // The headings of the shown content, the current one following the reading; find in the article.
    Q_PROPERTY(velmo::OutlineModel *outline READ outline CONSTANT)
    Q_PROPERTY(velmo::ReaderFind *find READ find CONSTANT)

    // Appearance: "light", "sepia" or "dark"; the page and text colours of that theme, and the
    // background of program code.
    Q_PROPERTY(QString theme READ themeName NOTIFY appearanceChanged)
    Q_PROPERTY(QColor pageColor READ pageColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY appearanceChanged)
    // The side panel's colours: the interface's palette of the page theme's brightness, on the
    // page's own colour (a dark page has a dark panel whatever the interface's theme).
    Q_PROPERTY(velmo::VelmoPalette panelPalette READ panelPalette NOTIFY appearanceChanged)
    Q_PROPERTY(QColor codeColor READ codeColor NOTIFY appearanceChanged)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY appearanceChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY appearanceChanged)

    // The top bar's translation control: "" (none), "toggle", "same-language", "working" or
    // "request"; and whether the translation is on screen.
    Q_PROPERTY(QString translateMode READ translateMode NOTIFY translationChanged)
    Q_PROPERTY(bool translationShown READ translationShown NOTIFY translationChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

    // Annotating: whether the window is wide (set by the view) and the side panel open there (a
    // preference: it stays as the user left it, from one article to the next); the excerpt just
    // saved, emphasised in the side panel for durations().flash.
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY panelChanged)
    Q_PROPERTY(bool panelOpen READ panelOpen WRITE setPanelOpen NOTIFY panelChanged)
    Q_PROPERTY(bool panelShown READ panelShown NOTIFY panelChanged)
    Q_PROPERTY(QString flashId READ flashId NOTIFY flashIdChanged)

public:
    // Capitalised for QML, which reads enumerators only with a capital.
    enum class Phase { Downloading, Failed, Ready };
    Q_ENUM(Phase)

    // How long the reader waits: the progress flush after the last movement, between two polls of
    // the translation status, and how long a saved excerpt stays emphasised. Tests set their own.
    struct Durations
    {
        std::chrono::milliseconds flush{800};
        std::chrono::milliseconds poll{3000};
        std::chrono::milliseconds flash{3000};
    };

    // A selection turned into an anchor on the original text, with the original text it covers and
    // the translated text when there is one.
    struct SelectedPassage
    {
        Anchor anchor;
        QString text;
        std::optional<QString> translated;
    };
    // The blocks on screen and the block the selection's bar points at.
    struct SelectionPlace
    {
        QSet<qint64> blocks;
        qint64 hint = 0;
    };

    explicit ReaderModel(QObject *parent = nullptr);
    // For C++ users and tests: everything the QML properties would bring. Call open() next.
    ReaderModel(LibraryController &library, AnnotationsController *annotations, AppSettings &settings,
        QString articleId, std::optional<qint64> startBlock, QObject *parent = nullptr);
    ~ReaderModel() override;

    void classBegin() override { }
    void componentComplete() override;

    [[nodiscard]] LibraryController *library() const { return m_library; }
    void setLibrary(LibraryController *library);
    [[nodiscard]] AnnotationsController *annotations() const { return m_annotations; }
    void setAnnotations(AnnotationsController *annotations);
    // Whether the translation status is polled (while the server translates).
    [[nodiscard]] bool polling() const { return m_pollTimer != nullptr; }
    [[nodiscard]] QString articleId() const { return m_articleId; }
    void setArticleId(const QString &id);
    [[nodiscard]] int startBlock() const { return m_startBlock ? int(*m_startBlock) : -1; }
    void setStartBlock(int block);
    [[nodiscard]] const Durations &durations() const { return m_durations; }
    // Applies from the next time each wait starts.
    void setDurations(const Durations &durations) { m_durations = durations; }

    // Opens the article (once): loads the content, restores the position, loads the translation
    // and starts listening to the controllers and the settings.
    void open();

    [[nodiscard]] Phase phase() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] int initialIndex() const { return int(m_initialIndex); }
    [[nodiscard]] int currentBlock() const { return int(m_currentBlock); }
    [[nodiscard]] double shownPercent() const { return m_shownPercent; }
    [[nodiscard]] QString percentText() const;
    [[nodiscard]] BlockListModel *blocks() const { return m_blocks; }
    [[nodiscard]] ReaderSelection *selection() const { return m_selection; }
    [[nodiscard]] OutlineModel *outline() const { return m_outline; }
    [[nodiscard]] ReaderFind *find() const { return m_find; }

    [[nodiscard]] ReaderTheme theme() const;
    [[nodiscard]] QString themeName() const;
    [[nodiscard]] QColor pageColor() const;
    [[nodiscard]] QColor textColor() const;
    [[nodiscard]] VelmoPalette panelPalette() const;
    [[nodiscard]] QColor codeColor() const;
    [[nodiscard]] double fontSize() const;
    [[nodiscard]] QString fontFamily() const;

    [[nodiscard]] QString translateMode() const;
    [[nodiscard]] bool translationShown() const;
    [[nodiscard]] bool busy() const { return m_busy; }

    // The reading state, for tests and the later annotating actions.
    [[nodiscard]] const ArticleContent *content() const { return m_content.get(); }
    [[nodiscard]] const ArticleContent *shown() const;
    [[nodiscard]] const ArticleTranslation *loadedTranslation() const { return m_translation.get(); }
    [[nodiscard]] bool userScrolled() const { return m_userScrolled; }
    [[nodiscard]] qint64 pendingOffset() const { return m_pendingOffset; }
    [[nodiscard]] const std::optional<Progress> &pendingProgress() const { return m_pendingProgress; }
    [[nodiscard]] const QList<VisibleItem> &visibleItems() const { return m_visible; }
    [[nodiscard]] const BlockMarks &marks() const { return m_marks; }

    // What the list reports after every movement (edges as viewport fractions).
    void onPositions(const QList<VisibleItem> &items);
    // The same, measured from the list's laid-out delegates (each carries its `blockIndex`).
    Q_INVOKABLE void updateVisibleItems(QQuickItem *list);
    // The user scrolled (wheel, drag, keys, scroll bar): from now on positions are progress.
    Q_INVOKABLE void noteUserScroll();
    // The user goes to block `index` (an entry of the outline): its top at the top of the list,
    // and from there on positions are progress, as after scrolling.
    Q_INVOKABLE void jumpToBlock(int index);

    // Reader settings, written to the settings (the screen follows their notification).
    Q_INVOKABLE void setTheme(const QString &name);
    Q_INVOKABLE void setFontFamily(const QString &family);
    Q_INVOKABLE void setFontSize(double size);
    // One point larger (+1) or smaller (-1), within the setting's range.
    Q_INVOKABLE void stepFontSize(int step);

    // Notes as Markdown: the article's highlights and excerpts, from this computer's library. The
    // file a save dialog suggests, and writing them there (a message says how it went).
    [[nodiscard]] Q_INVOKABLE QUrl suggestedNotesFile() const;
    Q_INVOKABLE bool saveNotes(const QUrl &file);
    Q_INVOKABLE void toggleTranslation();
    Q_INVOKABLE void requestTranslation();
    Q_INVOKABLE void reconvert();
    // What the question before a reconversion says: the title and what will happen.
    Q_INVOKABLE [[nodiscard]] QString reconvertExplanation() const;

    // The original PDF: its file, whether it is there, the page of the block at the top (from 1),
    // and the title of its page.
    Q_INVOKABLE [[nodiscard]] QString pdfPath() const;
    Q_INVOKABLE [[nodiscard]] QUrl pdfUrl() const;
    Q_INVOKABLE [[nodiscard]] bool pdfExists() const;
    Q_INVOKABLE [[nodiscard]] int pdfPage() const;
    Q_INVOKABLE [[nodiscard]] QString pdfTitle() const;

    // A tap on a painted highlight (the view found its id under the pointer).
    Q_INVOKABLE void tapHighlight(const QString &highlightId);
    // The remove sheet's answer for a tapped highlight.
    Q_INVOKABLE void removeHighlight(const QString &highlightId);

    [[nodiscard]] bool wide() const { return m_wide; }
    void setWide(bool wide);
    [[nodiscard]] bool panelOpen() const;
    void setPanelOpen(bool open);
    [[nodiscard]] bool panelShown() const { return m_wide && panelOpen() && m_content; }
    [[nodiscard]] QString flashId() const { return m_flashId; }
    [[nodiscard]] bool flashing() const { return m_flashTimer.isActive(); }

    // Where the list is in the window (the coordinates of the selection's anchors); the view keeps
    // it current with updateVisibleItems, tests set it.
    void setListBox(const QRectF &box) { m_listBox = box; }
    [[nodiscard]] SelectionPlace whereSelected() const;
    // The current selection on the original text; none, with a message when something was selected
    // but cannot be placed (not found on screen, ambiguous, nothing of the original under it).
    // `wholeSentences` widens a selection in the translation to the original sentences it touches.
    [[nodiscard]] std::optional<SelectedPassage> selectedPassage(bool wholeSentences) const;

    // The selection bar's actions (and the keys H, R, Shift+R, Ctrl+C). Highlight and reference
    // clear the selection; copy keeps it. Reference saves straight into the side panel's work when
    // the panel is shown and `openSheet` (Shift held) is false, else asks for the save sheet.
    Q_INVOKABLE void highlightSelection();
    Q_INVOKABLE void referenceSelection(bool openSheet);
    Q_INVOKABLE void copySelection();
    // Emphasises a just-saved excerpt in the side panel for durations().flash.
    Q_INVOKABLE void flashSaved(const QString &excerptId);

    // Leaves the article: stops the timers and listeners; right after, the pending position is
    // saved and then the article stops being read. Runs once (also from the destructor).
    Q_INVOKABLE void close();

Q_SIGNALS:
    void controllersChanged();
    void articleIdChanged();
    void startBlockChanged();
    void phaseChanged();
    void titleChanged();
    void progressChanged();
    void appearanceChanged();
    void translationChanged();
    void busyChanged();
    // The list should put block `index`'s top at `alignment` (a fraction of the viewport height
    // from its top; negative is above it).
    void jumpRequested(int index, double alignment);
    void highlightTapped(const QString &highlightId);
    void panelChanged();
    void flashIdChanged();
    // The save sheet should open for this passage: startBlock, startOffset, endBlock, endOffset,
    // text and translated ("" when none).
    void saveSheetRequested(const QVariantMap &passage);

private:
    [[nodiscard]] QString text(const char *source) const;
    void restoreLine(const QList<VisibleItem> &items);
    void flush();
    void loadTranslation();
    void showLanguage(bool translated);
    void onLibrary();
    void onSettings();
    void refreshMarks();
    void showContent();
    void updatePolling();
    void setBusy(bool busy);
    void showError(const std::optional<QString> &code);
    [[nodiscard]] QCoro::Task<> runAction(bool reconvert);

    QPointer<LibraryController> m_library;
    QPointer<AnnotationsController> m_annotations;
    AppSettings *m_settings = nullptr;
    QString m_articleId;
    std::optional<qint64> m_startBlock;

    bool m_opened = false;
    bool m_closed = false;
    bool m_began = false; // beginReading was called
    bool m_loadFailed = false;
    std::shared_ptr<const ArticleContent> m_content;
    qint64 m_initialIndex = 0;
    qint64 m_currentBlock = 0;
    double m_shownPercent = 0;
    bool m_userScrolled = false;
    qint64 m_pendingOffset = 0;
    std::optional<Progress> m_pendingProgress;
    QList<VisibleItem> m_visible;

    std::shared_ptr<const ArticleTranslation> m_translation;
    std::optional<qint64> m_translatedAt;
    std::shared_ptr<const ArticleContent> m_translatedContent;
    std::optional<QString> m_lastStatus;
    // A translation asked for (here, or before the reader opened and still being made): when it
    // arrives the reader shows it.
    bool m_awaitingTranslation = false;

    BlockMarks m_marks;
    RefoundAnchors m_refound; // stale anchors found again in m_content
    std::optional<ReaderTheme> m_marksTheme;
    bool m_marksTranslated = false;
    bool m_contentTranslated = false; // which content the list shows

    // Appearance last announced, so a settings notification only recolours when it changed.
    ReaderTheme m_theme = ReaderTheme::light;
    double m_fontSize = 0;
    QString m_fontFamily;
    bool m_busy = false;

    BlockListModel *m_blocks;
    ReaderSelection *m_selection;
    OutlineModel *m_outline;
    ReaderFind *m_find;
    Durations m_durations;
    QTimer m_flushTimer;
    QTimer m_flashTimer;
    QString m_flashId;
    bool m_wide = false;
    bool m_panelOpen = true;
    QRectF m_listBox;
    QTimer *m_pollTimer = nullptr;
    QMetaObject::Connection m_libraryConnection;
    QMetaObject::Connection m_annotationsConnection;
    QMetaObject::Connection m_settingsConnection;
};

} // namespace velmo
