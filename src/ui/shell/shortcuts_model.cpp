/*
 * Lists the keyboard shortcuts of one screen as rows for display. entriesFor puts together the
 * screen's own keys, the navigation keys that apply to it and the keys that work everywhere;
 * setScreen swaps the rows for another screen's. The entries hold portable key names and
 * untranslated texts, and data() translates and formats them on each read, so a change of language
 * needs no new entries. The tables only describe keys: nothing here binds or handles them.
 */
#include "shortcuts_model.h"

#include "l10n/app_localizations.h"

#include <QKeySequence>
#include <QtCore/qcoreapplication.h>

namespace velmo {

namespace {

using Section = ShortcutsModel::Section;
using Entry = ShortcutsModel::Entry;

// Must equal the literal context in the QT_TRANSLATE_NOOP calls, or lookups find no translation.
// The macros repeat the literal because the extraction tool reads the source text and can't follow
// a constant.
constexpr const char *context = "Shortcuts";

// Destinations of the shell, and pages pushed over it or over the sign-in screen.
const QStringList tabs{QStringLiteral("home"), QStringLiteral("search"), QStringLiteral("library"),
    QStringLiteral("references"), QStringLiteral("profile")};
// These pages get both the tab keys and "Go back" in navigationKeys; the tabs above get the tab
// keys only.
const QStringList shellPages{QStringLiteral("reader"), QStringLiteral("pdf"), QStringLiteral("collection"),
    QStringLiteral("sources"), QStringLiteral("setup"), QStringLiteral("legal-index")};
const QStringList signedOut{QStringLiteral("sign-in"), QStringLiteral("account")};

// Shared by the library and a collection, so both describe the shelf's keys with the same words.
// The key names are in Qt's portable form, which keyText parses.
QList<Entry> shelfKeys()
{
    return {
        {{"Up", "Down", "Left", "Right"}, QT_TRANSLATE_NOOP("Shortcuts", "Move between articles"), Section::screen},
        {{"PgUp", "PgDown"}, QT_TRANSLATE_NOOP("Shortcuts", "Move a page of articles up or down"), Section::screen},
        {{"Home", "End"}, QT_TRANSLATE_NOOP("Shortcuts", "Go to the first or the last article"), Section::screen},
        {{"Return", "Enter", "Space"}, QT_TRANSLATE_NOOP("Shortcuts", "Open the article"), Section::screen},
    };
}

// Holds the source text only, as it is built before any language is known; data() translates it.
const Entry closeTitleSearch{
    {"Esc"}, QT_TRANSLATE_NOOP("Shortcuts", "Close the title search"), Section::screen};

// The names compared here must match those in screens(). A screen without keys of its own, such as
// "profile" or "terms", gets an empty list. A key may stand in several rows of one screen when its
// action depends on the state: Esc in the library ends the selection or closes the title search.
QList<Entry> ownKeys(const QString &screen)
{
    if (screen == QLatin1String("library")) {
        QList<Entry> keys{
            {{"F5", "Ctrl+R"}, QT_TRANSLATE_NOOP("Shortcuts", "Sync the library now"), Section::screen},
            {{"Ctrl+O"}, QT_TRANSLATE_NOOP("Shortcuts", "Import PDFs"), Section::screen},
        };
        keys << shelfKeys();
        keys << QList<Entry>{
            {{"Ctrl+Return", "Ctrl+Space"}, QT_TRANSLATE_NOOP("Shortcuts", "Select or deselect the article"),
                Section::screen},
            {{"Shift+Return", "Shift+Space"}, QT_TRANSLATE_NOOP("Shortcuts", "Select the articles up to this one"),
                Section::screen},
            {{"Ctrl+A"}, QT_TRANSLATE_NOOP("Shortcuts", "Select all the articles shown"), Section::screen},
            {{"Esc", "Alt+Left", "Backspace", "Back"}, QT_TRANSLATE_NOOP("Shortcuts", "End the selection"),
                Section::screen},
            closeTitleSearch,
            {{"Return", "Enter", "Space"}, QT_TRANSLATE_NOOP("Shortcuts", "Open the collection (collections view)"),
                Section::screen},
        };
        return keys;
    }
    if (screen == QLatin1String("collection"))
        return shelfKeys() << closeTitleSearch;
    if (screen == QLatin1String("search")) {
        return {
            {{"Ctrl+F", "/"}, QT_TRANSLATE_NOOP("Shortcuts", "Go to the search box"), Section::screen},
            {{"Return", "Enter"}, QT_TRANSLATE_NOOP("Shortcuts", "Search"), Section::screen},
            {{"Esc"}, QT_TRANSLATE_NOOP("Shortcuts", "Clear the search"), Section::screen},
        };
    }
    if (screen == QLatin1String("references"))
        return {{{"Ctrl+N"}, QT_TRANSLATE_NOOP("Shortcuts", "New project"), Section::screen},
            {{"Ctrl+Return", "Ctrl+Enter"}, QT_TRANSLATE_NOOP("Shortcuts", "Save the comment"), Section::screen}};
    if (screen == QLatin1String("reader")) {
        return {
            {{"Down", "Up"}, QT_TRANSLATE_NOOP("Shortcuts", "Scroll down or up a little"), Section::screen},
            {{"PgDown", "Space"}, QT_TRANSLATE_NOOP("Shortcuts", "Scroll down a page"), Section::screen},
            {{"PgUp", "Shift+Space"}, QT_TRANSLATE_NOOP("Shortcuts", "Scroll up a page"), Section::screen},
            {{"Home", "End"}, QT_TRANSLATE_NOOP("Shortcuts", "Go to the beginning or the end"), Section::screen},
            {{"Ctrl+Shift+O"}, QT_TRANSLATE_NOOP("Shortcuts", "Show or hide the outline"), Section::screen},
            {{"Up", "Down", "Return", "Enter"}, QT_TRANSLATE_NOOP("Shortcuts", "Move in the outline and go to the heading"),
                Section::screen},
            {{"Ctrl+F"}, QT_TRANSLATE_NOOP("Shortcuts", "Find in the article"), Section::screen},
            {{"Return", "F3"}, QT_TRANSLATE_NOOP("Shortcuts", "Go to the next match"), Section::screen},
            {{"Shift+Return", "Shift+F3"}, QT_TRANSLATE_NOOP("Shortcuts", "Go to the previous match"), Section::screen},
            {{"Ctrl++", "Ctrl+="}, QT_TRANSLATE_NOOP("Shortcuts", "Larger text"), Section::screen},
            {{"Ctrl+-"}, QT_TRANSLATE_NOOP("Shortcuts", "Smaller text"), Section::screen},
            {{"Ctrl+A"}, QT_TRANSLATE_NOOP("Shortcuts", "Select all the text"), Section::screen},
            {{"Ctrl+C"}, QT_TRANSLATE_NOOP("Shortcuts", "Copy the selection"), Section::screen},
            {{"H"}, QT_TRANSLATE_NOOP("Shortcuts", "Highlight the selection"), Section::screen},
            {{"R"}, QT_TRANSLATE_NOOP("Shortcuts", "Save the selection as a reference"), Section::screen},
            {{"Shift+R"}, QT_TRANSLATE_NOOP("Shortcuts", "Save the selection as a reference, choosing the project"),
                Section::screen},
            {{"Tab"}, QT_TRANSLATE_NOOP("Shortcuts", "Go to the selection's actions"), Section::screen},
            {{"Return", "Enter", "Space"}, QT_TRANSLATE_NOOP("Shortcuts", "Run the selection action in focus"),
                Section::screen},
            {{"Esc"}, QT_TRANSLATE_NOOP("Shortcuts", "Clear the selection, else close the find bar, else go back"),
                Section::screen},
            {{"Ctrl+Return", "Ctrl+Enter"}, QT_TRANSLATE_NOOP("Shortcuts", "Save the comment"), Section::screen},
        };
    }
    if (screen == QLatin1String("pdf"))
        return {{{"Esc"}, QT_TRANSLATE_NOOP("Shortcuts", "Close the PDF"), Section::screen}};
    if (screen == QLatin1String("home")) {
        return {
            {{"Left", "Right"}, QT_TRANSLATE_NOOP("Shortcuts", "Move between the articles of a section"),
                Section::screen},
            {{"Return", "Enter", "Space"}, QT_TRANSLATE_NOOP("Shortcuts", "Open the article or the passage"),
                Section::screen},
        };
    }
    if (signedOut.contains(screen)) {
        return {{{"Return", "Enter"}, QT_TRANSLATE_NOOP("Shortcuts", "Go to the next field, or send the form"),
            Section::screen}};
    }
    return {};
}

// The two groups are independent: "reader" gets both, "library" only the tab keys, "account" only
// "Go back", and "sign-in" neither.
QList<Entry> navigationKeys(const QString &screen)
{
    QList<Entry> keys;
    if (tabs.contains(screen) || shellPages.contains(screen)) {
        keys << QList<Entry>{
            {{"Ctrl+1"}, QT_TRANSLATE_NOOP("Shortcuts", "Go to Home"), Section::navigation},
            {{"Ctrl+2"}, QT_TRANSLATE_NOOP("Shortcuts", "Go to Search"), Section::navigation},
            {{"Ctrl+3"}, QT_TRANSLATE_NOOP("Shortcuts", "Go to Library"), Section::navigation},
            {{"Ctrl+4"}, QT_TRANSLATE_NOOP("Shortcuts", "Go to References"), Section::navigation},
            {{"Ctrl+5"}, QT_TRANSLATE_NOOP("Shortcuts", "Go to Profile"), Section::navigation},
            {{"Ctrl+Shift+F"}, QT_TRANSLATE_NOOP("Shortcuts", "Search all the text of the library"), Section::navigation},
        };
    }
    if (shellPages.contains(screen) || screen == QLatin1String("account")) {
        keys << Entry{{"Ctrl+W", "Alt+Left", "Backspace"}, QT_TRANSLATE_NOOP("Shortcuts", "Go back"),
            Section::navigation};
    }
    return keys;
}

QList<Entry> everywhereKeys()
{
    return {
        {{"F1", "Ctrl+/"}, QT_TRANSLATE_NOOP("Shortcuts", "Show the keyboard shortcuts"), Section::everywhere},
        {{"Tab", "Backtab"}, QT_TRANSLATE_NOOP("Shortcuts", "Go to the next or the previous control"),
            Section::everywhere},
        {{"Space"}, QT_TRANSLATE_NOOP("Shortcuts", "Press the button in focus"), Section::everywhere},
        {{"Ctrl+Q"}, QT_TRANSLATE_NOOP("Shortcuts", "Quit Velmo"), Section::everywhere},
    };
}

// The switch has no default, so that a compiler can warn when a new section has no title here. The
// return after it covers a value outside the enumeration.
QString sectionTitle(Section section, const AppLocalizations &l10n)
{
    switch (section) {
    case Section::screen:
        return l10n.translate(context, QT_TRANSLATE_NOOP("Shortcuts", "On this screen"));
    case Section::navigation:
        return l10n.translate(context, QT_TRANSLATE_NOOP("Shortcuts", "Moving around"));
    case Section::everywhere:
        return l10n.translate(context, QT_TRANSLATE_NOOP("Shortcuts", "Everywhere"));
    }
    return {};
}

} // namespace

// The rows exist from construction on, before any setScreen. Members are initialized in the order
// of their declaration, so m_screen has to be declared before m_entries for this to read a
// constructed string.
ShortcutsModel::ShortcutsModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_entries(entriesFor(m_screen))
{
}

// A new screen has to be listed here as well: entriesFor treats a name it doesn't find as unknown
// and shows the keys of all screens for it.
QStringList ShortcutsModel::screens()
{
    // Terms and the opening library have only the keys that work everywhere.
    return signedOut + QStringList{QStringLiteral("terms"), QStringLiteral("loading")} + tabs + shellPages;
}

QList<ShortcutsModel::Entry> ShortcutsModel::entriesFor(const QString &screen)
{
    if (!screens().contains(screen)) {
        // An unknown name lists every screen's own keys, in the order of screens(). The navigation
        // keys are added once, through "reader", because a shell page gets both groups; asking
        // each screen for them would repeat the same rows.
        QList<Entry> all;
        for (const QString &known : screens())
            all << ownKeys(known);
        return all << navigationKeys(QStringLiteral("reader")) << everywhereKeys();
    }
    // Screen, navigation, everywhere: this order keeps the rows of a section together.
    return ownKeys(screen) << navigationKeys(screen) << everywhereKeys();
}

// Writes a portable sequence as the label to show: "Alt+Left" becomes "Alt+←", "PgDown" becomes
// "Page Down" and "Backtab" becomes "Shift+Tab". The key and its modifiers are taken apart, named
// separately and joined again.
QString ShortcutsModel::keyText(const QString &sequence, const AppLocalizations &l10n)
{
    // The portable format reads the names in the tables the same way on every platform and in
    // every language.
    const QKeySequence keys(sequence, QKeySequence::PortableText);
    // Must come before keys[0] is used, as an empty sequence has no key to name.
    if (keys.isEmpty())
        return sequence;
    // Only the first combination is shown, which is enough while each string in the tables holds a
    // single one. A sequence of several, such as "Ctrl+K, Ctrl+S", would lose the rest.
    const QKeyCombination combination = keys[0];
    Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QString key;
    switch (combination.key()) {
    // Both keys get one label, which lets data() drop the second of the two.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = QStringLiteral("Enter");
        break;
    // Backtab is the key Qt reports for Shift+Tab, so Shift is added to name what the user
    // presses.
    case Qt::Key_Backtab:
        modifiers |= Qt::ShiftModifier;
        key = QStringLiteral("Tab");
        break;
    case Qt::Key_Up:
        key = QStringLiteral("↑");
        break;
    case Qt::Key_Down:
        key = QStringLiteral("↓");
        break;
    case Qt::Key_Left:
        key = QStringLiteral("←");
        break;
    case Qt::Key_Right:
        key = QStringLiteral("→");
        break;
    case Qt::Key_PageUp:
        key = QStringLiteral("Page Up");
        break;
    case Qt::Key_PageDown:
        key = QStringLiteral("Page Down");
        break;
    // Space and the Back key are words to translate; the labels above are the same in every
    // language.
    case Qt::Key_Space:
        key = l10n.translate(context, QT_TRANSLATE_NOOP("Shortcuts", "Space"));
        break;
    case Qt::Key_Back:
        key = l10n.translate(context, QT_TRANSLATE_NOOP("Shortcuts", "Back key"));
        break;
    default:
        // The key goes in without its modifiers, since they are added below: "Ctrl+O" gives "O"
        // here and "Ctrl+O" at the end.
        key = QKeySequence(combination.key()).toString(QKeySequence::PortableText);
        break;
    }
    // Modifiers come in a fixed order, whatever the order in the sequence.
    QString text;
    if (modifiers & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (modifiers & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    if (modifiers & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    return text + key;
}

void ShortcutsModel::setScreen(const QString &screen)
{
    if (screen == m_screen)
        return;
    // Set before the rows change, so that whoever reacts to the row signals already reads the new
    // name.
    m_screen = screen;
    // Another screen's keys replace the rows: removed, then inserted.
    if (!m_entries.isEmpty()) {
        // The last row is inclusive, so an empty list would announce the range 0 to -1; hence the
        // check above.
        beginRemoveRows({}, 0, int(m_entries.size()) - 1);
        m_entries.clear();
        endRemoveRows();
    }
    // Needs no check for an empty list: entriesFor ends with the keys that work everywhere, so at
    // least four rows come in.
    const QList<Entry> entries = entriesFor(screen);
    beginInsertRows({}, 0, int(entries.size()) - 1);
    m_entries = entries;
    endInsertRows();
    // Sent last, when the rows already belong to the new screen.
    Q_EMIT screenChanged();
}

void ShortcutsModel::setLanguageCode(const QString &code)
{
    if (code == m_languageCode)
        return;
    // Stored before the signals, because a view may read data() again at once and l10n() picks the
    // language from this member.
    m_languageCode = code;
    // The rows stay and only their texts differ. SequencesRole is not announced, as the portable
    // names don't depend on the language.
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1), {ActionRole, KeysRole, SectionRole});
    Q_EMIT languageCodeChanged();
}

// Any code other than "pt", an empty one included, gives English.
const AppLocalizations &ShortcutsModel::l10n() const
{
    return lookupAppLocalizations(m_languageCode == QLatin1String("pt") ? m_languageCode : QStringLiteral("en"));
}

// A flat list: a row has no children, so a valid parent has none to count.
int ShortcutsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ShortcutsModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid indexes, those of another model and rows out of range, which keeps at()
    // below within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case ActionRole:
        return l10n().translate(context, entry.action);
    case KeysRole: {
        QStringList shown;
        // Different keys can share a label, and each label is listed once: "Return", "Enter",
        // "Space" show as "Enter" and "Space", and "Ctrl+Return", "Ctrl+Enter" as a single
        // "Ctrl+Enter".
        for (const QString &sequence : entry.sequences) {
            const QString text = keyText(sequence, l10n());
            if (!shown.contains(text))
                shown.append(text);
        }
        return shown;
    }
    // The portable names as in the tables, with Return and Enter still apart, unlike the labels of
    // KeysRole.
    case SequencesRole:
        return entry.sequences;
    case SectionRole:
        return sectionTitle(entry.section, l10n());
    default:
        return {};
    }
}

QHash<int, QByteArray> ShortcutsModel::roleNames() const
{
    // These names replace the base class's default ones, so QML reaches the action's text as
    // "action", not "display".
    return {
        {ActionRole, "action"},
        {KeysRole, "keys"},
        {SequencesRole, "sequences"},
        {SectionRole, "section"},
    };
}

} // namespace velmo
