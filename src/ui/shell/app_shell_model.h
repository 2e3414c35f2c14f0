#pragma once

// The state of the main window of a signed-in user: which of the five top-level tabs shows, whether
// the floating bottom bar is hidden (the library is selecting), and which navigation form the
// available width calls for (a side rail from 1000 logical pixels on, a floating bar below).

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class AppShellModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(bool hideNavigation READ hideNavigation WRITE setHideNavigation NOTIFY selectionChanged)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY availableWidthChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY layoutChanged)
    Q_PROPERTY(bool barVisible READ barVisible NOTIFY barVisibleChanged)
    Q_PROPERTY(int tabCount READ tabCount CONSTANT)

public:
    enum Tab { Home = 0, Search = 1, Library = 2, References = 3, Profile = 4 };
    Q_ENUM(Tab)

    static constexpr double wideThreshold = 1000;
    static constexpr int initialTab = Library;

    explicit AppShellModel(QObject *parent = nullptr);

    [[nodiscard]] int selectedIndex() const { return m_selectedIndex; }
    [[nodiscard]] bool hideNavigation() const { return m_hideNavigation; }
    // The library's selection mode hides and shows the floating bar through this.
    void setHideNavigation(bool hide);
    [[nodiscard]] double availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(double width);
    [[nodiscard]] bool wide() const { return isWide(m_availableWidth); }
    // The floating bar shows on narrow layouts unless the library hid it.
    [[nodiscard]] bool barVisible() const { return !wide() && !m_hideNavigation; }
    [[nodiscard]] static int tabCount() { return 5; }
    [[nodiscard]] static bool isWide(double width) { return width >= wideThreshold; }

    // Shows tab `index` and shows the bottom bar again, in one change. An index outside the five
    // tabs is ignored.
    Q_INVOKABLE void select(int index);
    // Asks the window to push the reader on the article at a block ("reader" route).
    // `findText`: shown found in the reader (a search result's words), or empty.
    Q_INVOKABLE void openAt(const QString &articleId, int startBlock, const QString &findText = {});

Q_SIGNALS:
    void selectionChanged();
    void availableWidthChanged();
    void layoutChanged();
    void barVisibleChanged();
    void openReaderRequested(const QString &articleId, int startBlock, const QString &findText);

private:
    void updateBar(bool wasVisible);

    int m_selectedIndex = initialTab;
    bool m_hideNavigation = false;
    double m_availableWidth = 0;
};

} // namespace velmo
