/*
 * A setter that would change nothing returns early; otherwise it reads the derived values, stores
 * the new one and signals what changed. wide() and barVisible() are computed from the members, so
 * they must be read before a member is written.
 */
#include "app_shell_model.h"

namespace velmo {

AppShellModel::AppShellModel(QObject *parent)
    : QObject(parent)
{
}

void AppShellModel::setHideNavigation(bool hide)
{
    if (hide == m_hideNavigation)
        return;
    const bool wasVisible = barVisible();
    m_hideNavigation = hide;
    Q_EMIT selectionChanged();
    updateBar(wasVisible);
}

void AppShellModel::setAvailableWidth(double width)
{
    if (width == m_availableWidth)
        return;
    const bool wasWide = wide();
    const bool wasVisible = barVisible();
    m_availableWidth = width;
    Q_EMIT availableWidthChanged();
    // From 0 to 1200 crosses 1000 and signals; from 1200 to 1300 does not.
    if (wasWide != wide())
        Q_EMIT layoutChanged();
    updateBar(wasVisible);
}

void AppShellModel::select(int index)
{
    if (index < 0 || index >= tabCount())
        return;
    // The current tab can be selected again while the bar is hidden, to bring the bar back.
    if (index == m_selectedIndex && !m_hideNavigation)
        return;
    const bool wasVisible = barVisible();
    m_selectedIndex = index;
    m_hideNavigation = false;
    Q_EMIT selectionChanged();
    updateBar(wasVisible);
}

void AppShellModel::openAt(const QString &articleId, int startBlock, const QString &findText)
{
    Q_EMIT openReaderRequested(articleId, startBlock, findText);
}

void AppShellModel::updateBar(bool wasVisible)
{
    if (wasVisible != barVisible())
        Q_EMIT barVisibleChanged();
}

} // namespace velmo
