/*
 * Holds the dialog's options in fields and builds a new QFileDialog from them at each open().
 * While that dialog lives, m_dialog points to it, and this pointer alone answers visible() and
 * blocks a second open(). The setters store a value and signal a change without touching a showing
 * dialog, so new options count from the next open(). However the dialog ends, its finished signal
 * leads to finished(), which drops the pointer, takes over the chosen files when accepted and then
 * tells QML the outcome.
 */
#include "file_picker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>

namespace velmo {

namespace {

// The widget dialog's side bar: the computer, home, and the usual folders that exist.
QList<QUrl> places()
{
    QList<QUrl> urls{QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(QDir::homePath())};
    for (const auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
             QStandardPaths::DownloadLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        const QUrl url = QUrl::fromLocalFile(folder);
        // Locations can resolve to the same folder, or to home itself, and each folder is listed
        // once.
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && !urls.contains(url))
            urls.append(url);
    }
    return urls;
}

} // namespace

FilePicker::FilePicker(QObject *parent)
    : QObject(parent)
{ }

FilePicker::~FilePicker()
{
    // The dialog has no parent to delete it, so a showing one is deleted here. It is disconnected
    // first, so that nothing it emits on the way out calls finished() on a picker being destroyed.
    if (m_dialog) {
        m_dialog->disconnect(this);
        delete m_dialog;
    }
}

void FilePicker::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT optionsChanged();
}

void FilePicker::setAcceptLabel(const QString &label)
{
    if (label == m_acceptLabel)
        return;
    m_acceptLabel = label;
    Q_EMIT optionsChanged();
}

void FilePicker::setFileMode(Mode mode)
{
    if (mode == m_fileMode)
        return;
    m_fileMode = mode;
    Q_EMIT optionsChanged();
}

void FilePicker::setNameFilters(const QStringList &filters)
{
    if (filters == m_nameFilters)
        return;
    m_nameFilters = filters;
    Q_EMIT optionsChanged();
}

void FilePicker::setDefaultSuffix(const QString &suffix)
{
    if (suffix == m_defaultSuffix)
        return;
    m_defaultSuffix = suffix;
    Q_EMIT optionsChanged();
}

void FilePicker::setCurrentFolder(const QUrl &folder)
{
    if (folder == m_currentFolder)
        return;
    m_currentFolder = folder;
    Q_EMIT optionsChanged();
}

void FilePicker::setSelectedFile(const QUrl &file)
{
    // The given file replaces the whole selection, even one of several files; an empty URL clears
    // it.
    const QList<QUrl> files = file.isEmpty() ? QList<QUrl>() : QList<QUrl>{file};
    if (files == m_selectedFiles)
        return;
    m_selectedFiles = files;
    Q_EMIT selectedFileChanged();
}

bool FilePicker::visible() const
{
    return !m_dialog.isNull();
}

QWindow *FilePicker::window() const
{
    for (QObject *up = parent(); up; up = up->parent()) {
        if (auto *window = qobject_cast<QWindow *>(up))
            return window;
        // An item that is not in a window yet is passed over, and the walk goes on with its
        // parent.
        if (auto *item = qobject_cast<QQuickItem *>(up); item && item->window())
            return item->window();
    }
    return nullptr;
}

void FilePicker::open()
{
    if (m_dialog)
        return;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning("velmo: file dialogs need the application to be a QApplication");
        Q_EMIT rejected();
        return;
    }
    auto *dialog = new QFileDialog(nullptr, m_title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const bool saving = m_fileMode == SaveFile;
    dialog->setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFiles);
    if (!m_acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, m_acceptLabel);
    if (!m_nameFilters.isEmpty())
        dialog->setNameFilters(m_nameFilters);
    dialog->setDefaultSuffix(m_defaultSuffix);
    dialog->setSidebarUrls(places());
    const QUrl suggested = selectedFile();
    // The current folder wins over the suggested file's own: with /home/a/Docs and /tmp/x.pdf, a
    // save dialog opens in Docs with x.pdf filled in.
    if (m_currentFolder.isValid())
        dialog->setDirectoryUrl(m_currentFolder);
    else if (suggested.isLocalFile())
        dialog->setDirectory(QFileInfo(suggested.toLocalFile()).absolutePath());
    if (saving && suggested.isLocalFile())
        dialog->selectFile(QFileInfo(suggested.toLocalFile()).fileName());

    // Modal to the window that asked, and above it; Qt's own dialog large enough for a long list.
    dialog->setWindowModality(Qt::WindowModal);
    if (QWindow *parentWindow = window()) {
        // At most nine tenths of the parent each way: a parent of 800x600 gives 720x540, one of
        // 1200x700 the full 900x620.
        dialog->resize(QSize(900, 620).boundedTo(parentWindow->size() * 0.9));
        // Asking for the id creates the native window; before that windowHandle() is null and no
        // transient parent could be set.
        dialog->winId();
        if (QWindow *handle = dialog->windowHandle())
            handle->setTransientParent(parentWindow);
    }
    connect(dialog, &QFileDialog::finished, this,
        [this](int result) { finished(result == QDialog::Accepted); });
    m_dialog = dialog;
    Q_EMIT visibleChanged();
    dialog->open();
}

void FilePicker::close()
{
    // Rejecting emits the dialog's finished signal, so closing takes the same path as a cancel.
    if (m_dialog)
        m_dialog->reject();
}

void FilePicker::finished(bool accepted)
{
    // The member is cleared before any signal goes out, so handlers see visible() as false and may
    // call open() again; the local pointer still reaches the dialog for its files. A cancel leaves
    // the earlier selection as it was.
    QPointer<QFileDialog> dialog = m_dialog;
    m_dialog = nullptr;
    if (accepted && dialog) {
        m_selectedFiles = dialog->selectedUrls();
        Q_EMIT selectedFileChanged();
    }
    Q_EMIT visibleChanged();
    if (accepted)
        Q_EMIT this->accepted();
    else
        Q_EMIT rejected();
}

} // namespace velmo
