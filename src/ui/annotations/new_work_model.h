#pragma once

// The new-work dialog's state: the name and the citation style, which starts as ABNT when the
// interface is in Portuguese and APA otherwise. create() makes the work unless the name is blank.

#include "state/annotations_controller.h"
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class AppSettings;

class NewWorkModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmo::AnnotationsController *annotations MEMBER m_annotations NOTIFY annotationsChanged)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY nameChanged)
    // 0 ABNT, 1 APA, 2 IEEE.
    Q_PROPERTY(int styleIndex MEMBER m_styleIndex NOTIFY styleIndexChanged)

public:
    explicit NewWorkModel(QObject *parent = nullptr);
    explicit NewWorkModel(AppSettings &settings, QObject *parent = nullptr);

    // The style a new work starts with in this interface language.
    [[nodiscard]] static int defaultStyleIndex(const QString &languageCode)
    {
        return languageCode == QLatin1String("pt") ? 0 : 1;
    }

    // The id of the created work, or "" when the trimmed name is empty.
    Q_INVOKABLE QString create();

Q_SIGNALS:
    void annotationsChanged();
    void nameChanged();
    void styleIndexChanged();

private:
    QPointer<AnnotationsController> m_annotations;
    QString m_name;
    int m_styleIndex = 1;
};

} // namespace velmo
