// The shortcuts sheet's model: both languages, how keys are shown, rows replaced (never reset) when
// the screen changes, and against the QML sources: every Shortcut sequence and every key that a
// Keys handler reads is listed for the screens its file serves.

#include "l10n/app_localizations.h"
#include "shortcuts_model.h"

#include <QAbstractItemModelTester>
#include <QDirIterator>
#include <QFile>
#include <QKeySequence>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using velmo::ShortcutsModel;

namespace {

// The screens each QML file with keys serves. A file with keys that is missing here fails the test:
// add it with its screens, and its keys to the model's tables.
const QHash<QString, QStringList> &screensOfFile()
{
    static const QHash<QString, QStringList> table{
        // Quit and the shortcuts sheet work everywhere; the back keys on pages.
        {QStringLiteral("Main.qml"), {QStringLiteral("reader"), QStringLiteral("account")}},
        {QStringLiteral("shell/AppShell.qml"), {QStringLiteral("home"), QStringLiteral("library"), QStringLiteral("reader")}},
        {QStringLiteral("library/LibraryScreen.qml"), {QStringLiteral("library")}},
        {QStringLiteral("library/TextSearchResults.qml"), {QStringLiteral("library")}},
        {QStringLiteral("shell/HomePage.qml"), {QStringLiteral("home")}},
        {QStringLiteral("shelf/ShelfGrid.qml"), {QStringLiteral("library"), QStringLiteral("collection")}},
        {QStringLiteral("shelf/ShelfList.qml"), {QStringLiteral("library"), QStringLiteral("collection")}},
        {QStringLiteral("shelf/ShelfFilters.qml"), {QStringLiteral("library"), QStringLiteral("collection")}},
        {QStringLiteral("collections/CollectionsView.qml"), {QStringLiteral("library")}},
        {QStringLiteral("search/SearchScreen.qml"), {QStringLiteral("search")}},
        {QStringLiteral("annotations/ReferencesScreen.qml"), {QStringLiteral("references")}},
        {QStringLiteral("reader/ReaderScreen.qml"), {QStringLiteral("reader")}},
        {QStringLiteral("reader/SelectionBar.qml"), {QStringLiteral("reader")}},
        {QStringLiteral("reader/FindBar.qml"), {QStringLiteral("reader")}},
        {QStringLiteral("reader/OutlineList.qml"), {QStringLiteral("reader")}},
        {QStringLiteral("reader/SelectionBarButton.qml"), {QStringLiteral("reader")}},
        {QStringLiteral("reader/PdfScreen.qml"), {QStringLiteral("pdf")}},
        {QStringLiteral("account/AccountField.qml"), {QStringLiteral("sign-in"), QStringLiteral("account")}},
        // The comment boxes: the reader's save sheet, the references' comment prompt.
        {QStringLiteral("annotations/SaveSheet.qml"), {QStringLiteral("reader")}},
        {QStringLiteral("widgets/TextPromptDialog.qml"), {QStringLiteral("references")}},
        // The sheet's own scrolling keys, not a screen's.
        {QStringLiteral("shell/ShortcutsSheet.qml"), {}},
    };
    return table;
}

struct FileKeys
{
    QStringList sequences; // of Shortcut items, in portable text
    QList<int> keys; // read by Keys handlers
};

// Portable texts of a sequence as QML writes it: a string, or a StandardKey with all its bindings.
QStringList portable(const QString &written)
{
    const QString text = written.trimmed();
    if (text.startsWith(QLatin1String("StandardKey."))) {
        const QMetaEnum standard = QMetaEnum::fromType<QKeySequence::StandardKey>();
        bool ok = false;
        const int value = standard.keyToValue(text.mid(12).toLatin1().constData(), &ok);
        if (!ok)
            return {QStringLiteral("<unknown %1>").arg(text)};
        QStringList bindings;
        for (const QKeySequence &binding : QKeySequence::keyBindings(QKeySequence::StandardKey(value)))
            bindings.append(binding.toString(QKeySequence::PortableText));
        return bindings;
    }
    const QString unquoted = text.mid(1, text.size() - 2);
    return {QKeySequence(unquoted, QKeySequence::PortableText).toString(QKeySequence::PortableText)};
}

FileKeys keysOf(const QString &source)
{
    FileKeys found;
    static const QRegularExpression one(QStringLiteral("\\bsequence:\\s*(\"[^\"]*\"|StandardKey\\.\\w+)"));
    static const QRegularExpression many(QStringLiteral("\\bsequences:\\s*\\[([^\\]]*)\\]"));
    for (auto it = one.globalMatch(source); it.hasNext();)
        found.sequences << portable(it.next().captured(1));
    for (auto it = many.globalMatch(source); it.hasNext();)
        for (const QString &written : it.next().captured(1).split(QLatin1Char(',')))
            found.sequences << portable(written);

    const QMetaEnum keys = QMetaEnum::fromType<Qt::Key>();
    const auto addKey = [&](const QString &name) {
        bool ok = false;
        const int key = keys.keyToValue(("Key_" + name).toLatin1().constData(), &ok);
        found.keys.append(ok ? key : -1);
    };
    static const QRegularExpression keyName(QStringLiteral("Qt\\.Key_(\\w+)"));
    for (auto it = keyName.globalMatch(source); it.hasNext();)
        addKey(it.next().captured(1));
    static const QRegularExpression handler(QStringLiteral("Keys\\.on(\\w+)Pressed"));
    for (auto it = handler.globalMatch(source); it.hasNext();)
        addKey(it.next().captured(1));
    return found;
}

// The sequences a screen lists, in portable text, and the keys (without modifiers) they use.
QStringList listedSequences(const QString &screen)
{
    QStringList all;
    for (const ShortcutsModel::Entry &entry : ShortcutsModel::entriesFor(screen))
        for (const QString &sequence : entry.sequences)
            all << QKeySequence(sequence, QKeySequence::PortableText).toString(QKeySequence::PortableText);
    return all;
}

QList<int> listedKeys(const QString &screen)
{
    QList<int> keys;
    for (const QString &sequence : listedSequences(screen))
        keys << QKeySequence(sequence, QKeySequence::PortableText)[0].key();
    return keys;
}

} // namespace

class TestShortcutsModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every key of every Shortcut and Keys handler under src/ui is listed for its screens.
    void everyKeyOfTheQmlIsListed()
    {
        int files = 0;
        QDirIterator it(QStringLiteral(VELMO_QML_SOURCES), {QStringLiteral("*.qml")}, QDir::Files,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const FileKeys found = keysOf(QString::fromUtf8(file.readAll()));
            if (found.sequences.isEmpty() && found.keys.isEmpty())
                continue;
            ++files;
            const QString name = QDir(QStringLiteral(VELMO_QML_SOURCES)).relativeFilePath(path);
            QVERIFY2(screensOfFile().contains(name), qPrintable(name + QStringLiteral(" has keys: name its screens here")));
            for (const QString &screen : screensOfFile().value(name)) {
                const QStringList sequences = listedSequences(screen);
                for (const QString &sequence : found.sequences)
                    QVERIFY2(sequences.contains(sequence),
                        qPrintable(QStringLiteral("%1: %2 is not listed for %3").arg(name, sequence, screen)));
                const QList<int> keys = listedKeys(screen);
                for (const int key : found.keys)
                    QVERIFY2(keys.contains(key),
                        qPrintable(QStringLiteral("%1: key %2 is not listed for %3")
                                       .arg(name, QKeySequence(key).toString(), screen)));
            }
        }
        // The scan read the sources: the window's, the shell's, the screens' keys.
        QVERIFY2(files >= 12, qPrintable(QString::number(files)));
    }

    // The keys that work everywhere are on every screen; a screen's own keys only on it.
    void screensListTheirOwnKeys()
    {
        for (const QString &screen : ShortcutsModel::screens()) {
            const QStringList sequences = listedSequences(screen);
            for (const char *everywhere : {"F1", "Ctrl+/", "Ctrl+Q", "Tab"})
                QVERIFY2(sequences.contains(QLatin1String(everywhere)), qPrintable(screen + u' ' + QLatin1String(everywhere)));
        }
        QVERIFY(listedSequences(QStringLiteral("library")).contains(QStringLiteral("Ctrl+O")));
        QVERIFY(!listedSequences(QStringLiteral("reader")).contains(QStringLiteral("Ctrl+O")));
        QVERIFY(listedSequences(QStringLiteral("reader")).contains(QStringLiteral("Ctrl+3")));
        QVERIFY(listedSequences(QStringLiteral("reader")).contains(QStringLiteral("Ctrl+W")));
        // Signed out there are no destinations to go to, and the home is no page to close.
        QVERIFY(!listedSequences(QStringLiteral("sign-in")).contains(QStringLiteral("Ctrl+3")));
        QVERIFY(!listedSequences(QStringLiteral("library")).contains(QStringLiteral("Ctrl+W")));
    }

    // Every sequence of the tables is one Qt reads as written (a misspelt key would list nothing).
    void sequencesAreValid()
    {
        for (const QString &screen : ShortcutsModel::screens()) {
            for (const ShortcutsModel::Entry &entry : ShortcutsModel::entriesFor(screen)) {
                for (const QString &sequence : entry.sequences) {
                    const QKeySequence keys(sequence, QKeySequence::PortableText);
                    QVERIFY2(keys.count() == 1 && keys.toString(QKeySequence::PortableText) == sequence,
                        qPrintable(screen + u' ' + sequence));
                }
            }
        }
    }

    // Every action, heading and key name exists in both languages.
    void bothLanguages()
    {
        ShortcutsModel model;
        for (const QString &screen : ShortcutsModel::screens()) {
            model.setScreen(screen);
            QVERIFY(model.rowCount() > 0);
            for (int row = 0; row < model.rowCount(); ++row) {
                const QModelIndex at = model.index(row);
                model.setLanguageCode(QStringLiteral("en"));
                const QString action = at.data(ShortcutsModel::ActionRole).toString();
                const QString section = at.data(ShortcutsModel::SectionRole).toString();
                model.setLanguageCode(QStringLiteral("pt"));
                const QString acao = at.data(ShortcutsModel::ActionRole).toString();
                QVERIFY2(!action.isEmpty() && !acao.isEmpty() && acao != action, qPrintable(action));
                QVERIFY2(at.data(ShortcutsModel::SectionRole).toString() != section, qPrintable(section));
                QVERIFY(!at.data(ShortcutsModel::KeysRole).toStringList().isEmpty());
            }
        }
    }

    void keyText_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shown");
        QTest::newRow("slash") << "Ctrl+/" << "en" << "Ctrl+/";
        QTest::newRow("plus") << "Ctrl++" << "en" << "Ctrl++";
        QTest::newRow("back tab") << "Backtab" << "en" << "Shift+Tab";
        QTest::newRow("return") << "Shift+Return" << "en" << "Shift+Enter";
        QTest::newRow("arrow") << "Alt+Left" << "en" << "Alt+←";
        QTest::newRow("page") << "PgDown" << "pt" << "Page Down";
        QTest::newRow("space") << "Space" << "en" << "Space";
        QTest::newRow("espaço") << "Shift+Space" << "pt" << "Shift+Espaço";
        QTest::newRow("escape") << "Esc" << "pt" << "Esc";
    }

    void keyText()
    {
        QFETCH(QString, sequence);
        QFETCH(QString, language);
        QFETCH(QString, shown);
        QCOMPARE(ShortcutsModel::keyText(sequence, velmo::lookupAppLocalizations(language)), shown);
    }

    // Return and Enter read alike: the row shows "Enter" once.
    void keysShownOnce()
    {
        ShortcutsModel model;
        model.setScreen(QStringLiteral("search"));
        const QModelIndex search = model.index(1);
        QCOMPARE(search.data(ShortcutsModel::SequencesRole).toStringList(), QStringList({"Return", "Enter"}));
        QCOMPARE(search.data(ShortcutsModel::KeysRole).toStringList(), QStringList{QStringLiteral("Enter")});
    }

    // Another screen removes the rows and inserts its own; a language changes the texts in place.
    void changesWithoutReset()
    {
        ShortcutsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setScreen(QStringLiteral("library"));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setScreen(QStringLiteral("reader"));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(model.rowCount(), int(ShortcutsModel::entriesFor(QStringLiteral("reader")).size()));
        model.setLanguageCode(QStringLiteral("pt"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(),
            QList<int>({ShortcutsModel::ActionRole, ShortcutsModel::KeysRole, ShortcutsModel::SectionRole}));
        QCOMPARE(model.index(0).data(ShortcutsModel::ActionRole).toString(),
            QStringLiteral("Rolar um pouco para baixo ou para cima"));
        QCOMPARE(reset.size(), 0);
    }
};

QTEST_MAIN(TestShortcutsModel)
#include "tst_shortcuts_model.moc"
