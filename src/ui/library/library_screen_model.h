#pragma once

// The library screen's state and actions: the shelf query and the selection (view state only; all
// library data comes from the library controller), the shelf and upload list models, the banners,
// the article actions bundle, and the operations on one article or on the selection: import,
// delete and reconvert with confirmation, reading states, saving PDF copies.
//
// The controllers come from the library root (`root`), or directly (setControllers) in tests.
// Dialogs stay in QML: the model asks for them with signals (confirmDeleteRequested,
// confirmReconvertRequested, savePdfRequested) and QML answers through the matching invokables.

#include "article_actions.h"
#include "data/ordered_map.h"
#include "picker_options_model.h"
#include "shelf_model.h"
#include "state/shelf_query.h"
#include "text_search_model.h"
#include "uploads_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

Q_MOC_INCLUDE("app/library_root_model.h")

namespace velmo {

class AnnotationsController;
class AppLocalizations;
class AppSettings;
class LibraryController;
class LibraryRootModel;

class LibraryScreenModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(velmo::LibraryRootModel *root READ root WRITE setRoot NOTIFY rootChanged)
    Q_PROPERTY(velmo::ShelfModel *shelf READ shelf CONSTANT)
    Q_PROPERTY(velmo::UploadsModel *uploads READ uploads CONSTANT)
    Q_PROPERTY(velmo::ArticleActions *actions READ actions CONSTANT)
    Q_PROPERTY(velmo::PickerOptionsModel *pickerOptions READ pickerOptions CONSTANT)

    // "grid", "list" or "collections" (the settings' libraryView).
    Q_PROPERTY(QString viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    // The shelf's order by its stored name ("dateAdded", "title", "firstAuthor", "year", "lastRead").
    Q_PROPERTY(QString sort READ sort WRITE setSort NOTIFY viewModeChanged)
    Q_PROPERTY(bool hasArticles READ hasArticles NOTIFY libraryStateChanged)
    // No article and no pending upload: the empty shelf shows.
    Q_PROPERTY(bool emptyShelf READ emptyShelf NOTIFY libraryStateChanged)
    // Articles exist but none passes the query.
    Q_PROPERTY(bool noMatches READ noMatches NOTIFY libraryStateChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY libraryStateChanged)
    Q_PROPERTY(bool unauthorized READ unauthorized NOTIFY libraryStateChanged)
    // The last pass found the session to be another account's than the library's and sent nothing.
    Q_PROPERTY(bool otherAccount READ otherAccount NOTIFY libraryStateChanged)
    Q_PROPERTY(bool syncing READ syncing NOTIFY libraryStateChanged)

    // The query, as the filters show it.
    Q_PROPERTY(QString queryText READ queryText NOTIFY queryChanged)
    // The search box searches all text (the library's full-text index) instead of titles.
    Q_PROPERTY(bool fullText READ fullText WRITE setFullText NOTIFY fullTextChanged)
    Q_PROPERTY(velmo::TextSearchModel *textSearch READ textSearch CONSTANT)
    // State key of the state filter, "" for all.
    Q_PROPERTY(QString queryState READ queryState NOTIFY queryChanged)
    Q_PROPERTY(QString sourceLabel READ sourceLabel NOTIFY queryChanged) // "" without a source filter
    Q_PROPERTY(QString topic READ topic NOTIFY queryChanged) // "" without a topic filter
    Q_PROPERTY(QString summaryLabel READ summaryLabel NOTIFY queryChanged)
    Q_PROPERTY(QString summaryCount READ summaryCount NOTIFY libraryStateChanged)

    Q_PROPERTY(bool selecting READ selecting NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionTitle READ selectionTitle NOTIFY selectionChanged)
    // Bumped when the interface language changes, for labels QML asks for by function.
    Q_PROPERTY(int languageRevision READ languageRevision NOTIFY languageChanged)

public:
    explicit LibraryScreenModel(QObject *parent = nullptr);
    explicit LibraryScreenModel(AppSettings &settings, QObject *parent = nullptr);
    ~LibraryScreenModel() override;
    // Without settings (a screen shown on its own): the grid, in English.
    LibraryScreenModel(AppSettings *settings, QObject *parent);

    // The engine that shows this screen gets the cover provider.
    void classBegin() override;
    void componentComplete() override { }

    [[nodiscard]] LibraryRootModel *root() const;
    void setRoot(LibraryRootModel *root);
    virtual void setControllers(LibraryController *library, AnnotationsController *annotations);
    [[nodiscard]] LibraryController *library() const { return m_library; }
    [[nodiscard]] AnnotationsController *annotations() const;

    [[nodiscard]] ShelfModel *shelf() const { return m_shelf; }
    [[nodiscard]] UploadsModel *uploads() const { return m_uploads; }
    [[nodiscard]] ArticleActions *actions() const { return m_actions; }
    [[nodiscard]] PickerOptionsModel *pickerOptions() const { return m_pickerOptions; }

    [[nodiscard]] QString viewMode() const;
    void setViewMode(const QString &mode);
    [[nodiscard]] QString sort() const;
    void setSort(const QString &name);
    [[nodiscard]] bool hasArticles() const;
    [[nodiscard]] bool emptyShelf() const;
    [[nodiscard]] bool noMatches() const;
    [[nodiscard]] bool offline() const;
    [[nodiscard]] bool unauthorized() const;
    [[nodiscard]] bool otherAccount() const;
    [[nodiscard]] bool syncing() const;

    [[nodiscard]] const ShelfQuery &query() const;
    void setQuery(const ShelfQuery &query);
    [[nodiscard]] QString queryText() const;
    [[nodiscard]] QString queryState() const;
    [[nodiscard]] QString sourceLabel() const;
    [[nodiscard]] QString topic() const;
    [[nodiscard]] QString summaryLabel() const;
    [[nodiscard]] QString summaryCount() const;

    [[nodiscard]] bool selecting() const;
    [[nodiscard]] int selectedCount() const;
    [[nodiscard]] QString selectionTitle() const;
    // Selected ids in selection order, without those no longer in the library.
    [[nodiscard]] QStringList selectedIds() const;
    [[nodiscard]] int languageRevision() const { return m_languageRevision; }

    // The grid's layout rules for an available width (see shelf_format.h).
    Q_INVOKABLE [[nodiscard]] static int columnsFor(double width);
    Q_INVOKABLE [[nodiscard]] static double tileWidth(double width);
    Q_INVOKABLE [[nodiscard]] static double tileHeight(double width);
    Q_INVOKABLE [[nodiscard]] static int coverDecodeWidth(double width, double devicePixelRatio);

    // The label of a state key, "All" for "".
    Q_INVOKABLE [[nodiscard]] QString stateLabel(const QString &state) const;

    // Filters.
    Q_INVOKABLE void setQueryText(const QString &text);
    [[nodiscard]] bool fullText() const { return m_fullText; }
    void setFullText(bool on);
    [[nodiscard]] TextSearchModel *textSearch() const { return m_textSearch; }
    // A tap on a state dot: "" is All; the current state's dot goes back to All.
    Q_INVOKABLE void tapStateDot(const QString &state);
    // kind "publisher", "journal" or "noJournal".
    Q_INVOKABLE void chooseSource(const QString &kind, const QString &name);
    Q_INVOKABLE void clearSource();
    Q_INVOKABLE void chooseTopic(const QString &topic);
    Q_INVOKABLE void clearTopic();
    // Fill pickerOptions with the choices over all articles of the library.
    Q_INVOKABLE void loadTopicOptions();
    Q_INVOKABLE void loadSourceOptions();

    // Selection.
    Q_INVOKABLE void toggle(const QString &id);
    // Shift-click: everything shown between the last toggled article and this one joins.
    Q_INVOKABLE void extendTo(const QString &id);
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void selectAll();
    // Back or Escape: clears a selection and answers true; answers false when there was none.
    Q_INVOKABLE bool back();

    // A click on a tile or row: `modifiers` are Qt::KeyboardModifiers. While selecting, or with
    // Ctrl or Shift, it selects; otherwise it does what tapFor says.
    Q_INVOKABLE void activate(const QString &id, int modifiers = 0);
    Q_INVOKABLE void longPress(const QString &id);

    // Import: asks the screen for its dialog (importRequested), then the picked files (file URLs;
    // others are ignored). The next dialogs start in their folder.
    Q_INVOKABLE void askImport();
    Q_INVOKABLE void importFiles(const QList<QUrl> &urls);
    Q_INVOKABLE void dismissUpload(const QString &path);
    Q_INVOKABLE void refresh();

    // Answers of the dialogs.
    [[nodiscard]] Q_INVOKABLE QString deleteExplanation(const QString &id) const;
    [[nodiscard]] Q_INVOKABLE QString deleteSelectedTitle() const;
    Q_INVOKABLE void deleteConfirmed(const QString &id);
    Q_INVOKABLE void deleteSelectedConfirmed();
    [[nodiscard]] Q_INVOKABLE QString reconvertSelectedTitle() const;
    Q_INVOKABLE void reconvertConfirmed(const QString &id);
    Q_INVOKABLE void reconvertSelected();
    Q_INVOKABLE void changeSelectedState(const QString &state);
    Q_INVOKABLE void saveSelected();
    // The save dialog for `id` answered a file, or was cancelled (an empty URL). The copy is
    // written exactly there (".pdf" added to a name without an extension), or a message says why
    // not; the next selected article's dialog follows.
    Q_INVOKABLE void savePdfAnswered(const QString &id, const QUrl &destination);

    // The operations, awaitable (tests).
    QCoro::Task<> importPaths(QStringList paths);
    QCoro::Task<> runOnSelected(std::function<QCoro::Task<std::optional<QString>>(QString)> operation);
    QCoro::Task<> setStateOfSelected(ReadingState state);
    // Copies the article's PDF to `destination` through a temporary file; answers why it could not.
    [[nodiscard]] std::optional<QString> copyPdf(const QString &id, const QString &destination) const;

Q_SIGNALS:
    void rootChanged();
    void fullTextChanged();
    void viewModeChanged();
    void libraryStateChanged();
    void queryChanged();
    void selectionChanged();
    void languageChanged();
    // The selection started (true) or ended (false): the shell hides or shows its bar.
    void selectingChanged(bool selecting);
    void openRequested(const QString &articleId);
    // A result of the text search: the reader opens at this block (-1: the stored position).
    void openAtRequested(const QString &articleId, int block, const QString &findText);
    // The screen opens the bibliographic record dialog for the article.
    void editRecordRequested(const QString &articleId);
    void searchRequested();
    void confirmDeleteRequested(const QString &articleId, const QString &title, const QString &explanation);
    // The import dialog opens in `folder` (see startFolder).
    void importRequested(const QUrl &folder);
    void confirmReconvertRequested(const QString &articleId, const QString &title, const QString &explanation);
    // The save dialog opens in `folder`, suggesting `suggested`: the article's file name there.
    void savePdfRequested(const QString &articleId, const QUrl &folder, const QUrl &suggested);
    // The screen opens the add-to-collection sheet for the article.
    void addToCollectionRequested(const QString &articleId);

protected:
    // The articles the journal and topic pickers offer: the whole library here, a collection's
    // articles on a collection screen.
    [[nodiscard]] virtual QList<LocalArticlePtr> filterArticles() const;
    [[nodiscard]] const AppLocalizations &l10n() const;

private:
    void attach();
    void libraryChanged();
    void setSelection(OrderedSet<QString> selection);
    void run(QCoro::Task<std::optional<QString>> operation);
    void savePdf(const QString &id);
    void saveNextQueued();
    void show(const QString &message) const;

    QPointer<AppSettings> m_settings;
    QPointer<LibraryRootModel> m_root;
    QPointer<LibraryController> m_library;
    QPointer<AnnotationsController> m_annotations;
    QMetaObject::Connection m_libraryConnection;
    ShelfModel *m_shelf = nullptr;
    UploadsModel *m_uploads = nullptr;
    ArticleActions *m_actions = nullptr;
    PickerOptionsModel *m_pickerOptions = nullptr;
    QString m_anchorId; // the article a Shift-click extends from
    QStringList m_saveQueue;
    int m_languageRevision = 0;
    TextSearchModel *m_textSearch = nullptr;
    bool m_fullText = false;
};

} // namespace velmo
