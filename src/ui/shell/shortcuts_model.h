#pragma once

// ShortcutsModel: the keyboard shortcuts of one screen, as the shortcuts sheet lists them. Each row
// is one action with the key sequences that run it, grouped in sections: the screen's own keys,
// the keys that move between destinations and pages, and the keys that work everywhere. The
// tables here name every Shortcut and key handler of the QML screens; a test reads the QML sources
// and fails when one is missing.

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class AppLocalizations;

class ShortcutsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    // The screen shown: "sign-in", "account" (a page over it), "terms", "loading", "home", "search",
    // "library", "references", "profile", or a page over them: "reader", "pdf", "collection",
    // "sources", "setup", "legal-index". An unknown screen lists the keys of every screen.
    Q_PROPERTY(QString screen READ screen WRITE setScreen NOTIFY screenChanged)
    // "en" or "pt".
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY languageCodeChanged)

public:
    enum Role {
        ActionRole = Qt::UserRole + 1, // what the keys do
        KeysRole, // the sequences as shown, one text per alternative ("Ctrl+R")
        SequencesRole, // the sequences in Qt's portable text ("Ctrl+R")
        SectionRole, // the heading of the row's group
    };
    Q_ENUM(Role)

    enum class Section { screen, navigation, everywhere };

    struct Entry
    {
        QStringList sequences;
        const char *action; // English; translated in the "Shortcuts" context
        Section section;
    };

    explicit ShortcutsModel(QObject *parent = nullptr);

    [[nodiscard]] const QString &screen() const { return m_screen; }
    void setScreen(const QString &screen);
    [[nodiscard]] const QString &languageCode() const { return m_languageCode; }
    void setLanguageCode(const QString &code);

    // The rows of a screen, in the sheet's order.
    [[nodiscard]] static QList<Entry> entriesFor(const QString &screen);
    // Every screen the tables know.
    [[nodiscard]] static QStringList screens();
    // How one sequence (portable text) is shown: "Ctrl+/", "Shift+Tab", "↑", "Espaço".
    [[nodiscard]] static QString keyText(const QString &sequence, const AppLocalizations &l10n);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void screenChanged();
    void languageCodeChanged();

private:
    [[nodiscard]] const AppLocalizations &l10n() const;

    QString m_screen;
    QString m_languageCode = QStringLiteral("en");
    QList<Entry> m_entries;
};

} // namespace velmo
