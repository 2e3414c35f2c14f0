/*
 * Supplies the collection sheets with their controllers and tells them when to reload. A root, if
 * set, is followed through its state changes, and its controllers pass through setControllers(),
 * the same way as those set directly. That method moves the change subscription to the new
 * annotations controller, then calls the subclass's refresh() before announcing the controllers.
 */
#include "collections_link.h"

#include "app/library_root_model.h"
#include "l10n/app_localizations.h"
#include "screen_context.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"

namespace velmo {

CollectionsLink::CollectionsLink(AppSettings *settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    onLanguageChanged(this, [this] {
        ++m_languageRevision;
        refresh();
        Q_EMIT languageChanged();
    });
}

CollectionsLink::~CollectionsLink() = default;

AppSettings *CollectionsLink::settings() const
{
    return m_settings;
}

LibraryRootModel *CollectionsLink::root() const
{
    return m_root;
}

void CollectionsLink::setRoot(LibraryRootModel *root)
{
    if (root == m_root)
        return;
    if (m_root)
        disconnect(m_root, nullptr, this, nullptr);
    m_root = root;
    // Reads m_root anew at each call, so it picks up controllers the root gains or replaces later,
    // and clears both when the root is null.
    const auto adopt
        = [this] { setControllers(m_root ? m_root->library() : nullptr, m_root ? m_root->annotations() : nullptr); };
    if (m_root)
        connect(m_root, &LibraryRootModel::stateChanged, this, adopt);
    adopt();
    Q_EMIT rootChanged();
}

void CollectionsLink::setControllers(LibraryController *library, AnnotationsController *annotations)
{
    // A root state change that leaves both controllers the same ends here, without a refresh.
    if (library == m_library && annotations == m_annotations)
        return;
    disconnect(m_changes);
    m_library = library;
    m_annotations = annotations;
    if (m_annotations)
        m_changes = connect(m_annotations, &AnnotationsController::annotationsChanged, this, [this] { refresh(); });
    refresh();
    Q_EMIT controllersChanged();
}

const AppLocalizations &CollectionsLink::l10n() const
{
    return m_settings ? interfaceL10n(*m_settings) : lookupAppLocalizations(QStringLiteral("en"));
}

} // namespace velmo
