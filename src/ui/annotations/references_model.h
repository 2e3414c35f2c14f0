#pragma once

// The references screen's state: the user's works (sorted by name, with their counts of excerpts
// and articles), the selected work, and whether the screen is wide enough to show the chosen work
// beside the list. It follows the annotations controller (which forwards the library's changes): a
// selection whose work is deleted or gone is cleared.

#include "row_list_model.h"
#include "state/annotations_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class AppLocalizations;
class AppSettings;

class ReferencesModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        velmo::AnnotationsController *annotations READ annotations WRITE setAnnotations NOTIFY annotationsChanged)
    // One row per live work: key (the work id), name, styleLabel, subtitle, selected.
    Q_PROPERTY(velmo::RowListModel *works READ works CONSTANT)
    // The selected work's id, "" for none.
    Q_PROPERTY(QString selectedWorkId READ selectedWorkId NOTIFY selectionChanged)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY wideChanged)
    // At least 1000 wide: the list and the chosen work side by side.
    Q_PROPERTY(bool wide READ wide NOTIFY wideChanged)

public:
    static constexpr double wideThreshold = 1000;

    explicit ReferencesModel(QObject *parent = nullptr);
    explicit ReferencesModel(AppSettings &settings, QObject *parent = nullptr);
    ~ReferencesModel() override;

    [[nodiscard]] AnnotationsController *annotations() const { return m_annotations; }
    void setAnnotations(AnnotationsController *annotations);
    [[nodiscard]] RowListModel *works() { return &m_works; }
    [[nodiscard]] QString selectedWorkId() const { return m_selected; }
    [[nodiscard]] double availableWidth() const { return m_width; }
    void setAvailableWidth(double width);
    [[nodiscard]] bool wide() const { return m_width >= wideThreshold; }

    // A tap on a work's tile: the wide layout selects it (true); the narrow one leaves opening its
    // page to the view (false).
    Q_INVOKABLE bool activate(const QString &workId);
    Q_INVOKABLE void select(const QString &workId);
    Q_INVOKABLE void clearSelection();

    // "3 excerpts · 2 articles" of a work's live excerpts.
    [[nodiscard]] static QString subtitle(const AppLocalizations &l10n, const QList<Excerpt> &excerpts);

Q_SIGNALS:
    void annotationsChanged();
    void selectionChanged();
    void wideChanged();

private:
    void refresh();

    AppSettings *m_settings = nullptr;
    QPointer<AnnotationsController> m_annotations;
    QMetaObject::Connection m_changes;
    RowListModel m_works;
    QString m_selected;
    double m_width = 0;
};

} // namespace velmo
