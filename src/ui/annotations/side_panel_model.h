#pragma once

// The reader's side panel: the current work (the one last chosen or saved into, else the first by
// name), the live works to choose from, its style and excerpt count, and its excerpts newest first
// with their short citations. It holds no state of its own: everything follows the annotations
// controller and the settings whenever they notify.

#include "row_list_model.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

class AppSettings;

class SidePanelModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmo::LibraryController *library READ library WRITE setLibrary NOTIFY controllersChanged)
    Q_PROPERTY(
        velmo::AnnotationsController *annotations READ annotations WRITE setAnnotations NOTIFY controllersChanged)
    Q_PROPERTY(bool hasWork READ hasWork NOTIFY changed)
    Q_PROPERTY(QString workId READ workId NOTIFY changed)
    // The current work's row in `works`, -1 without one.
    Q_PROPERTY(int workIndex READ workIndex NOTIFY changed)
    Q_PROPERTY(QString styleLabel READ styleLabel NOTIFY changed)
    // "0 excerpts", "1 excerpt", "12 excerpts" in the interface language.
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    // Live works by name: key (the work id), name, styleLabel.
    Q_PROPERTY(velmo::RowListModel *works READ works CONSTANT)
    // The current work's excerpts newest first: key (the excerpt id), text, citation.
    Q_PROPERTY(velmo::RowListModel *excerpts READ excerpts CONSTANT)

public:
    explicit SidePanelModel(QObject *parent = nullptr);
    explicit SidePanelModel(AppSettings &settings, QObject *parent = nullptr);

    // The work quick saves go to: the work of the settings' last choice while it is live, else the
    // first work by name, else none.
    [[nodiscard]] static std::optional<Work> currentWork(
        const AnnotationsController &annotations, const AppSettings &settings);

    [[nodiscard]] LibraryController *library() const { return m_library; }
    void setLibrary(LibraryController *library);
    [[nodiscard]] AnnotationsController *annotations() const { return m_annotations; }
    void setAnnotations(AnnotationsController *annotations);
    [[nodiscard]] bool hasWork() const { return !m_workId.isEmpty(); }
    [[nodiscard]] QString workId() const { return m_workId; }
    [[nodiscard]] int workIndex() const { return m_works.indexOfKey(m_workId); }
    [[nodiscard]] QString styleLabel() const { return m_styleLabel; }
    [[nodiscard]] QString countText() const { return m_countText; }
    [[nodiscard]] RowListModel *works() { return &m_works; }
    [[nodiscard]] RowListModel *excerpts() { return &m_excerpts; }

    // The drop-down's choice: later quick saves go to that work.
    Q_INVOKABLE void chooseWork(const QString &workId);

Q_SIGNALS:
    void controllersChanged();
    void changed();

private:
    void listen();
    void refresh();

    AppSettings *m_settings = nullptr;
    QPointer<LibraryController> m_library;
    QPointer<AnnotationsController> m_annotations;
    QMetaObject::Connection m_annotationsChanges;
    QString m_workId;
    QString m_styleLabel;
    QString m_countText;
    RowListModel m_works;
    RowListModel m_excerpts;
};

// The list rows of live works by name (key, name, styleLabel), shared by the panel and the sheet.
[[nodiscard]] QList<QVariantHash> workRows(const AnnotationsController &annotations);

} // namespace velmo
