// The window's drop area, loaded offscreen in a window and driven by real drag-and-drop events:
// the hint while PDF files are over it, dropped PDFs stored in the host's inbox with a message, and
// drags without a PDF neither hinted nor taken.

#include "messages.h"
#include "platform/incoming_host.h"
#include "qml_harness.h"
#include "test_support.h"
#include "velmo_theme.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

using velmo::IncomingHost;
using velmo::test::QmlHarness;

// Loads the drop area in a window, sends it a drag-enter and then a drop, and checks the hint, the
// stored files and the user message. The PDF and the text file are written once, while the inbox
// host and the window are built anew for every data row. The drop reaches the host without a
// direct call from the test, so the host has to exist before the drop. The message store is shared
// by the rows, so the test compares it with its state before the drop.
class TestFileDropArea : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        velmo::VelmoTheme::loadFonts();
        velmo::test::writeBytes(m_dir.filePath(QStringLiteral("paper.pdf")), "%PDF-1.7\n%%EOF\n");
        velmo::test::writeBytes(m_dir.filePath(QStringLiteral("notes.txt")), "notes");
    }

    void init()
    {
        m_host = std::make_unique<IncomingHost>(m_dir.filePath(QStringLiteral("inbox")));
        m_harness = std::make_unique<QmlHarness>();
        m_window = qobject_cast<QQuickWindow *>(m_harness->loadSource(R"(
            import QtQuick
            import Velmo
            Window {
                width: 640; height: 480; visible: true
                Rectangle { anchors.fill: parent; color: VelmoTheme.palette.background }
                FileDropArea { anchors.fill: parent }
            })"));
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_area = QmlHarness::find(m_window, QStringLiteral("file-drop-area"));
        m_hint = QmlHarness::find(m_window, QStringLiteral("file-drop-hint"));
        QVERIFY(m_area && m_hint);
        QVERIFY(!m_hint->isVisible());
    }

    void cleanup()
    {
        VERIFY_NO_QML_WARNINGS(*m_harness);
        m_harness.reset();
        m_host.reset();
        // The source files live beside the inbox and stay. A file left in the inbox would still be
        // pending for the next row's host, which would then count 2 where the row expects 1.
        QDir(m_dir.filePath(QStringLiteral("inbox"))).removeRecursively();
    }

    void dropsOnlyPdfFiles_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("hinted");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("one pdf") << QStringList{"paper.pdf"} << true << 1
                                 << QStringLiteral("Adding 1 PDF file to your library…");
        // One of the two names is a PDF, so the hint shows, one file is stored and the message
        // counts 1 of 2.
        QTest::newRow("pdf and text") << QStringList{"notes.txt", "paper.pdf"} << true << 1
                                      << QStringLiteral("Adding 1 of 2 files to your library: only PDF files can be added.");
        QTest::newRow("text only") << QStringList{"notes.txt"} << false << 0 << QString();
    }

    void dropsOnlyPdfFiles()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, hinted);
        QFETCH(int, stored);
        QFETCH(QString, message);
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &name : names)
            urls << QUrl::fromLocalFile(m_dir.filePath(name));
        data.setUrls(urls);
        const QPoint at(320, 240);

        // The event keeps only a pointer to the mime data, so `data` has to outlive both the enter
        // and the drop.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &enter);
        QCOMPARE(m_area->property("containsDrag").toBool(), hinted);
        // The drag state is set by the time sendEvent returns, whereas the hint's visibility may
        // take some event loop turns to follow.
        QTRY_COMPARE(m_hint->isVisible(), hinted);
        if (hinted)
            QmlHarness::saveShot(m_window, QStringLiteral("file-drop-hint"));

        // The message store outlives the rows and may still hold an earlier row's text. A drop
        // that is not taken must leave this value as it was, which need not be empty.
        const QString before = velmo::Messages::instance()->last();
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &drop);
        QCOMPARE(m_host->pending().size(), stored);
        if (stored)
            QCOMPARE(velmo::Messages::instance()->last(), message);
        else
            QCOMPARE(velmo::Messages::instance()->last(), before);
        QTRY_VERIFY(!m_hint->isVisible());
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<IncomingHost> m_host;
    std::unique_ptr<QmlHarness> m_harness;
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_area = nullptr;
    QQuickItem *m_hint = nullptr;
};

QTEST_MAIN(TestFileDropArea)
#include "tst_file_drop_area.moc"
