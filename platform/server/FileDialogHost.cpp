// Native file dialogs on QFileDialog: a proxy model hides what the client rejects, and every choice
// (a typed name included, which the proxy cannot stop) is checked again before it is reported.
#include <server/FileDialogHost.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSortFilterProxyModel>

#include <server/EventLoop.h>

namespace BPrivate {

FileDialogClient::~FileDialogClient() {}

namespace {

bool IsSameOrInside(const QString& folder, const QString& path)
{
    if (folder == path)
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

}  // namespace

class PanelDialog : public QFileDialog {
public:
    explicit PanelDialog(FileDialogClient* client);

    void Apply(const FileDialogSettings& settings);
    void Refilter();

    void accept() override;

protected:
    // The name field's completion list closes with the dialog: left open, it would take the next
    // key typed anywhere.
    void hideEvent(QHideEvent* event) override;
    // Enter in the completion list with no completion chosen takes the name as typed: Qt would only
    // close the list, and a list that shows up as its folder loads would swallow the user's Enter.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Proxy : public QSortFilterProxyModel {
    public:
        explicit Proxy(PanelDialog* dialog) : QSortFilterProxyModel(dialog), fDialog(dialog) {}
        void Refilter() { invalidateFilter(); }

    protected:
        bool filterAcceptsRow(int row, const QModelIndex& parent) const override
        {
            auto files = qobject_cast<QFileSystemModel*>(sourceModel());
            if (files == nullptr)
                return true;
            const QString path = files->filePath(files->index(row, 0, parent));
            // The folders on the way to the one shown stay, or nothing below them would show.
            if (IsSameOrInside(path, fDialog->directory().absolutePath()))
                return true;
            return fDialog->fClient->Accepts(path.toStdString());
        }

    private:
        PanelDialog* fDialog;
    };

    bool FlavorAllows(const QFileInfo& info) const;
    // Opens a folder the user named, leaving the name field empty for the next name.
    void Enter(const QString& folder);
    // The name field, as Qt's form names it.
    QLineEdit* NameField() const;
    void CloseCompletions();
    void AcceptSave(const QString& file);
    void Done();

    FileDialogClient* fClient;
    FileDialogSettings fSettings;
    Proxy* fProxy;
};

PanelDialog::PanelDialog(FileDialogClient* client) : fClient(client), fProxy(nullptr)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    fProxy = new Proxy(this);
    setProxyModel(fProxy);
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& path) {
        fProxy->Refilter();
        fClient->DirectoryChanged(path.toStdString());
    });
    connect(this, &QDialog::rejected, this, [this] { fClient->Dismissed(); });
    QLineEdit* name = NameField();
    if (name != nullptr && name->completer() != nullptr && name->completer()->popup() != nullptr)
        name->completer()->popup()->installEventFilter(this);
}

bool PanelDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto list = qobject_cast<QAbstractItemView*>(watched);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list != nullptr
            && !list->currentIndex().isValid()) {
            CloseCompletions();
            accept();
            return true;
        }
    }
    return QFileDialog::eventFilter(watched, event);
}

void PanelDialog::Apply(const FileDialogSettings& settings)
{
    fSettings = settings;
    setAcceptMode(settings.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (settings.save)
        setFileMode(QFileDialog::AnyFile);
    else
        setFileMode(settings.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    setWindowTitle(settings.save ? QStringLiteral("Save") : QStringLiteral("Open"));
    if (!settings.defaultLabel.empty())
        setLabelText(QFileDialog::Accept, QString::fromStdString(settings.defaultLabel));
    if (!settings.cancelLabel.empty())
        setLabelText(QFileDialog::Reject, QString::fromStdString(settings.cancelLabel));
    // Modality can change only while the window is hidden.
    if (!isVisible())
        setWindowModality(settings.modal ? Qt::ApplicationModal : Qt::NonModal);
    if (settings.directory)
        setDirectory(QString::fromStdString(*settings.directory));
    if (settings.save && settings.saveText)
        selectFile(QString::fromStdString(*settings.saveText));
}

void PanelDialog::Refilter()
{
    fProxy->Refilter();
}

bool PanelDialog::FlavorAllows(const QFileInfo& info) const
{
    if (info.isSymLink() && (fSettings.flavors & B_SYMLINK_NODE) != 0)
        return true;
    return (fSettings.flavors & (info.isDir() ? B_DIRECTORY_NODE : B_FILE_NODE)) != 0;
}

void PanelDialog::accept()
{
    const QStringList files = selectedFiles();
    if (files.isEmpty())
        return;
    if (fSettings.save) {
        AcceptSave(files.first());
        return;
    }

    std::vector<std::string> chosen;
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (!info.exists() && !info.isSymLink()) {
            QApplication::beep();
            return;
        }
        if (!FlavorAllows(info)) {
            // A folder that may not be chosen is opened instead, as a double click would.
            if (info.isDir() && files.size() == 1)
                Enter(info.absoluteFilePath());
            else
                QApplication::beep();
            return;
        }
        const std::string path = info.absoluteFilePath().toStdString();
        if (!fClient->Accepts(path)) {
            QApplication::beep();
            return;
        }
        chosen.push_back(path);
    }
    fClient->Opened(chosen);
    Done();
}

void PanelDialog::Enter(const QString& folder)
{
    setDirectory(folder);
    CloseCompletions();
    if (QLineEdit* name = NameField())
        name->clear();
}

QLineEdit* PanelDialog::NameField() const
{
    return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

void PanelDialog::CloseCompletions()
{
    QLineEdit* name = NameField();
    if (name == nullptr || name->completer() == nullptr)
        return;
    // A folder that finishes loading later restarts the completion of the last prefix, even in a
    // hidden dialog; without a prefix there is nothing to restart.
    name->completer()->setCompletionPrefix(QString());
    if (name->completer()->popup() != nullptr)
        name->completer()->popup()->hide();
}

void PanelDialog::hideEvent(QHideEvent* event)
{
    CloseCompletions();
    QFileDialog::hideEvent(event);
}

void PanelDialog::AcceptSave(const QString& file)
{
    const QFileInfo info(file);
    if (info.isDir()) {
        Enter(info.absoluteFilePath());
        return;
    }
    if (info.fileName().isEmpty() || !QFileInfo(info.absolutePath()).isDir()) {
        QApplication::beep();
        return;
    }
    fClient->Saved(info.absolutePath().toStdString(), info.fileName().toStdString());
    Done();
}

void PanelDialog::Done()
{
    // Hidden without finishing the dialog: that would report a dismissal. The completions close
    // first: closed only once the dialog is hidden, the list keeps taking the next click or key.
    CloseCompletions();
    if (fSettings.hideWhenDone)
        hide();
}

FileDialogHost::FileDialogHost(FileDialogClient* client) : fDialog(nullptr)
{
    EventLoop::AssertMainThread("FileDialogHost");
    fDialog = new PanelDialog(client);
}

FileDialogHost::~FileDialogHost()
{
    EventLoop::AssertMainThread("~FileDialogHost");
    fDialog->disconnect();
    delete fDialog;
}

void FileDialogHost::Show(const FileDialogSettings& settings)
{
    EventLoop::AssertMainThread("FileDialogHost::Show");
    fDialog->Apply(settings);
    fDialog->show();
    fDialog->raise();
    fDialog->activateWindow();
}

void FileDialogHost::Hide()
{
    EventLoop::AssertMainThread("FileDialogHost::Hide");
    fDialog->hide();
}

void FileDialogHost::Refilter()
{
    EventLoop::AssertMainThread("FileDialogHost::Refilter");
    fDialog->Refilter();
}

}  // namespace BPrivate
