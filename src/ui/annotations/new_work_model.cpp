/*
 * Picks a starting citation style from the interface language and turns the entered name and style
 * index into a work through the annotations controller.
 */
#include "new_work_model.h"

#include "screen_context.h"
#include "state/annotations_controller.h"
#include "state/settings.h"

namespace velmo {

NewWorkModel::NewWorkModel(QObject *parent)
    : QObject(parent)
{
    // Without application settings the index keeps its initial 1, which is APA.
    if (AppSettings *settings = applicationSettings())
        m_styleIndex = defaultStyleIndex(interfaceLanguage(*settings));
}

NewWorkModel::NewWorkModel(AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_styleIndex(defaultStyleIndex(interfaceLanguage(settings)))
{ }

QString NewWorkModel::create()
{
    const QString name = m_name.trimmed();
    if (name.isEmpty() || !m_annotations)
        return {};
    // An index other than 1 or 2 gives ABNT, even one out of range such as -1.
    const CitationStyle style = m_styleIndex == 1 ? CitationStyle::apa
        : m_styleIndex == 2                       ? CitationStyle::ieee
                                                  : CitationStyle::abnt;
    return m_annotations->createWork(name, style).id;
}

} // namespace velmo
