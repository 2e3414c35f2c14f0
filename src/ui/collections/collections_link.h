#pragma once

// The base of the collection view models that are not shelves: the two controllers (from the
// library root, or set directly in tests), the interface language, and one refresh whenever the
// annotations controller publishes a change (once per event-loop turn) or the language changes.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("app/library_root_model.h")
Q_MOC_INCLUDE("state/annotations_controller.h")
Q_MOC_INCLUDE("state/library_controller.h")

namespace velmo {

class AnnotationsController;
class AppLocalizations;
class AppSettings;
class LibraryController;
class LibraryRootModel;

class CollectionsLink : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    // The library root gives both controllers; or they are given one by one (a sheet opened by a
    // screen passes on the screen's).
    Q_PROPERTY(velmo::LibraryRootModel *root READ root WRITE setRoot NOTIFY rootChanged)
    Q_PROPERTY(velmo::LibraryController *library READ library WRITE setLibrary NOTIFY controllersChanged)
    Q_PROPERTY(
        velmo::AnnotationsController *annotations READ annotations WRITE setAnnotations NOTIFY controllersChanged)
    // Bumped when the interface language changes.
    Q_PROPERTY(int languageRevision READ languageRevision NOTIFY languageChanged)

public:
    explicit CollectionsLink(AppSettings *settings, QObject *parent = nullptr);
    ~CollectionsLink() override;

    [[nodiscard]] LibraryRootModel *root() const;
    void setRoot(LibraryRootModel *root);
    void setControllers(LibraryController *library, AnnotationsController *annotations);
    void setLibrary(LibraryController *library) { setControllers(library, m_annotations); }
    void setAnnotations(AnnotationsController *annotations) { setControllers(m_library, annotations); }
    [[nodiscard]] LibraryController *library() const { return m_library; }
    [[nodiscard]] AnnotationsController *annotations() const { return m_annotations; }
    [[nodiscard]] int languageRevision() const { return m_languageRevision; }

Q_SIGNALS:
    void rootChanged();
    void controllersChanged();
    void languageChanged();

protected:
    [[nodiscard]] const AppLocalizations &l10n() const;
    [[nodiscard]] AppSettings *settings() const;
    // Called after the controllers changed, after every published change and after a change of
    // language.
    virtual void refresh() = 0;

private:
    AppSettings *m_settings = nullptr; // outlives the screens
    QPointer<LibraryRootModel> m_root;
    QPointer<LibraryController> m_library;
    QPointer<AnnotationsController> m_annotations;
    QMetaObject::Connection m_changes;
    int m_languageRevision = 0;
};

} // namespace velmo
