#pragma once

// The search screen's state and actions: the phase (initial, loading, results, empty, offline,
// error), the last query and the sources it asked, the results with paging and de-duplication
// across pages, the failed sources, the recent searches, and the additions to the library (the
// adding and added sets, with what the library already holds).
//
// Every search and every clear raises the generation; an answer that arrives under an older
// generation, or after the model is gone, is dropped. Additions do not depend on the generation.
//
// The library controller comes from the library root (`root`), or directly (setLibrary) in tests.

#include "data/search.h"
#include "search_results_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class AppLocalizations;
class AppSettings;
class LibraryController;
class LibraryRootModel;

// "title:" or "doi:" key that makes two results the same work across pages.
[[nodiscard]] QString sameKey(const SearchResult &result);

class SearchScreenModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmo::LibraryRootModel *root READ root WRITE setRoot NOTIFY rootChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    // The search box's contents.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    // The clear button shows while the box holds text or the phase is not initial.
    Q_PROPERTY(bool showClear READ showClear NOTIFY textChanged)
    // The enabled sources' display names, in canonical order, and the header line "In A, B".
    Q_PROPERTY(QStringList sourceNames READ sourceNames NOTIFY settingsChanged)
    Q_PROPERTY(QString sourcesLine READ sourcesLine NOTIFY settingsChanged)
    Q_PROPERTY(QStringList recentSearches READ recentSearches NOTIFY settingsChanged)
    Q_PROPERTY(QString loadingLine READ loadingLine NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    // The error's code and the sentence shown for it.
    Q_PROPERTY(QString errorDetail READ errorDetail NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(velmo::SearchResultsModel *results READ results CONSTANT)

public:
    enum Phase { Initial, Loading, Results, Empty, Offline, Error };
    Q_ENUM(Phase)

    static constexpr double wideThreshold = 1000;

    explicit SearchScreenModel(QObject *parent = nullptr);
    explicit SearchScreenModel(AppSettings &settings, QObject *parent = nullptr);
    ~SearchScreenModel() override;

    [[nodiscard]] LibraryRootModel *root() const;
    void setRoot(LibraryRootModel *root);
    void setLibrary(LibraryController *library);

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] bool showClear() const { return !m_text.isEmpty() || m_phase != Initial; }
    [[nodiscard]] QStringList enabledSources() const;
    [[nodiscard]] QStringList sourceNames() const;
    [[nodiscard]] QString sourcesLine() const;
    [[nodiscard]] QStringList recentSearches() const;
    [[nodiscard]] QString loadingLine() const;
    [[nodiscard]] QString summary() const;
    [[nodiscard]] QString errorDetail() const { return m_errorDetail; }
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    [[nodiscard]] bool loadingMore() const { return m_loadingMore; }
    [[nodiscard]] int page() const { return m_page; }
    [[nodiscard]] QStringList failedSources() const { return m_failed; }
    [[nodiscard]] QStringList searchedSources() const { return m_searched; }
    [[nodiscard]] SearchResultsModel *results() const { return m_results; }
    [[nodiscard]] SearchResultsModel::Action actionFor(const SearchResult &result) const;

    [[nodiscard]] Q_INVOKABLE static bool isWide(double width) { return width >= wideThreshold; }

    // The screen's actions; each runs without waiting, its task form lets tests wait for it.
    Q_INVOKABLE void search(const QString &text);
    Q_INVOKABLE void clear();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void add(int row);
    Q_INVOKABLE void openPage(int row);
    Q_INVOKABLE void clearRecentSearches();
    [[nodiscard]] QCoro::Task<> runSearch(QString text);
    [[nodiscard]] QCoro::Task<> runLoadMore();
    [[nodiscard]] QCoro::Task<> runAdd(SearchResult result);

Q_SIGNALS:
    void rootChanged();
    void changed();
    void textChanged();
    void settingsChanged();

private:
    void attach();
    [[nodiscard]] const AppLocalizations &l10n() const;
    [[nodiscard]] QString translated(const char *source) const;
    void setPhase(Phase phase);

    AppSettings *m_settings = nullptr;
    QPointer<LibraryRootModel> m_root;
    QPointer<LibraryController> m_library;
    QMetaObject::Connection m_libraryConnection;
    SearchResultsModel *m_results = nullptr;

    Phase m_phase = Initial;
    QString m_text;
    QString m_query;
    QStringList m_searched;
    QStringList m_failed;
    QString m_errorDetail;
    std::optional<int> m_errorStatus;
    int m_page = 1;
    bool m_hasMore = false;
    bool m_loadingMore = false;
    quint64 m_generation = 0;
    QSet<QString> m_adding;
    QSet<QString> m_added;
};

} // namespace velmo
