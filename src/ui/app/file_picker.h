#pragma once

// FilePicker: the file dialogs of the screens (pick PDFs to import, choose where a copy goes).
// It shows a QFileDialog, which is the desktop's own dialog where the platform offers one and Qt's
// widget dialog otherwise (a typed path, several files at once, places, sorting); Qt Quick's own
// dialog has none of that. QML sets the properties, calls open() and reads selectedFiles or
// selectedFile once accepted() is emitted; rejected() follows a cancel or close().
//
// The dialog needs the application to be a QApplication; without one open() says so once and
// answers rejected().

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QFileDialog;
class QWindow;

namespace velmo {

class FilePicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY optionsChanged)
    // The accept button's text; "" leaves the dialog's own.
    Q_PROPERTY(QString acceptLabel READ acceptLabel WRITE setAcceptLabel NOTIFY optionsChanged)
    Q_PROPERTY(Mode fileMode READ fileMode WRITE setFileMode NOTIFY optionsChanged)
    // "PDF files (*.pdf)"; empty offers every file.
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY optionsChanged)
    // Added by the dialog to a typed name without an extension ("pdf").
    Q_PROPERTY(QString defaultSuffix READ defaultSuffix WRITE setDefaultSuffix NOTIFY optionsChanged)
    // The folder the dialog opens in.
    Q_PROPERTY(QUrl currentFolder READ currentFolder WRITE setCurrentFolder NOTIFY optionsChanged)
    // Before open(), the suggested file of a save dialog (its name is filled in); once accepted,
    // the first chosen file.
    Q_PROPERTY(QUrl selectedFile READ selectedFile WRITE setSelectedFile NOTIFY selectedFileChanged)
    Q_PROPERTY(QList<QUrl> selectedFiles READ selectedFiles NOTIFY selectedFileChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)

public:
    enum Mode { OpenFiles, SaveFile };
    Q_ENUM(Mode)

    explicit FilePicker(QObject *parent = nullptr);
    ~FilePicker() override;

    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title);
    [[nodiscard]] QString acceptLabel() const { return m_acceptLabel; }
    void setAcceptLabel(const QString &label);
    [[nodiscard]] Mode fileMode() const { return m_fileMode; }
    void setFileMode(Mode mode);
    [[nodiscard]] QStringList nameFilters() const { return m_nameFilters; }
    void setNameFilters(const QStringList &filters);
    [[nodiscard]] QString defaultSuffix() const { return m_defaultSuffix; }
    void setDefaultSuffix(const QString &suffix);
    [[nodiscard]] QUrl currentFolder() const { return m_currentFolder; }
    void setCurrentFolder(const QUrl &folder);
    [[nodiscard]] QUrl selectedFile() const { return m_selectedFiles.value(0); }
    void setSelectedFile(const QUrl &file);
    [[nodiscard]] QList<QUrl> selectedFiles() const { return m_selectedFiles; }
    [[nodiscard]] bool visible() const;

    // Shows the dialog, modal to the window this picker is in; ignored while it shows.
    Q_INVOKABLE void open();
    // Closes a showing dialog as cancelled.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void optionsChanged();
    void selectedFileChanged();
    void visibleChanged();
    void accepted();
    void rejected();

private:
    [[nodiscard]] QWindow *window() const;
    void finished(bool accepted);

    QString m_title;
    QString m_acceptLabel;
    Mode m_fileMode = OpenFiles;
    QStringList m_nameFilters;
    QString m_defaultSuffix;
    QUrl m_currentFolder;
    QList<QUrl> m_selectedFiles;
    QPointer<QFileDialog> m_dialog;
};

} // namespace velmo
