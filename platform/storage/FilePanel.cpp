// BFilePanel: the panel's state, shared with the dialog that the display server runs for it.
#include <storage/FilePanel.h>

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <string>

#include <app/AppDefs.h>
#include <app/Application.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <storage/Entry.h>
#include <storage/FindDirectory.h>
#include <storage/Node.h>
#include <storage/NodeInfo.h>
#include <storage/Path.h>
#include <storage/StorageDefs.h>
#include <server/EventLoop.h>
#include <server/FileDialogHost.h>

// Keeps the wanted state of a file panel and turns the user's choice into a message to a target.
// Calls on the panel change a shared state under its lock and, where the dialog must follow, post
// a task; on the main thread Apply then brings the dialog in line. The dialog calls back into the
// same state to filter entries, report folder changes and hand over a choice or a dismissal, which
// Send delivers. Posted tasks hold a reference to the state, so it can outlive the panel until the
// dialog is taken down.
BRefFilter::~BRefFilter() {}

namespace {

// An existing folder's absolute path (standard locations applied), or "".
std::string FolderPath(const char* path)
{
    BEntry entry(path, true);
    BPath resolved;
    if (entry.InitCheck() != B_OK || !entry.IsDirectory() || entry.GetPath(&resolved) != B_OK)
        return std::string();
    return resolved.Path();
}

std::string HomeFolder()
{
    BPath home;
    if (find_directory(B_USER_DIRECTORY, &home) != B_OK)
        return "/";
    return home.Path();
}

}  // namespace

// Everything the panel and its dialog share. The dialog side runs on the main thread; the panel's
// calls come from any thread. `lock` guards every field but `host`, which only the main thread
// touches; the filter is called with `lock` held, so a panel being deleted waits for that call.
struct BFilePanel::Shared : BPrivate::FileDialogClient {
    std::mutex lock;
    bool alive = true;
    // What the panel wants, which can run ahead of the dialog until Apply has run.
    bool showing = false;
    bool targetSet = false;
    BMessenger target;
    std::unique_ptr<BMessage> message;
    BRefFilter* filter = NULL;
    file_panel_mode mode = B_OPEN_PANEL;
    // The folder last set, or last reported by the dialog; `settings.directory` is only a pending
    // request to go there.
    std::string directory;
    BPrivate::FileDialogSettings settings;  // its optional parts: changes not yet applied

    // Created by the first Apply that shows the panel, and destroyed by the Apply that finds the
    // panel gone.
    std::unique_ptr<BPrivate::FileDialogHost> host;

    // Main thread: brings the dialog in line with the panel.
    static void Apply(const std::shared_ptr<Shared>& shared);
    void Post(const std::shared_ptr<Shared>& self);

    bool Accepts(const std::string& path) override;
    void Opened(const std::vector<std::string>& paths) override;
    void Saved(const std::string& directory, const std::string& name) override;
    void Dismissed() override;
    void DirectoryChanged(const std::string& path) override;

private:
    // A choice was made: `sent` becomes a copy of the message, if the panel has one, and the
    // panel counts as hidden when it hides once done. False when the panel is gone.
    bool TakeChoice(BMessage* sent);
    void Send(BMessage* sent);
};

void BFilePanel::Shared::Post(const std::shared_ptr<Shared>& self)
{
    EventLoop::Post([self] { Apply(self); });
}

// Acts on the state at run time, not at posting time: after a quick Show and Hide, both tasks may
// find `showing` false, and no dialog appears.
void BFilePanel::Shared::Apply(const std::shared_ptr<Shared>& shared)
{
    BPrivate::FileDialogSettings settings;
    bool show;
    {
        std::lock_guard<std::mutex> guard(shared->lock);
        if (!shared->alive) {
            shared->host.reset();
            return;
        }
        show = shared->showing;
        settings = shared->settings;
        if (show) {
            // Each of these is handed over once; left in place, a later label change would send
            // the old folder and text to the dialog again. While the panel is hidden they wait for
            // the next Show.
            shared->settings.directory.reset();
            shared->settings.saveText.reset();
        }
    }
    // The dialog is called without the lock, because the client callbacks, Accepts among them,
    // take the same non-recursive mutex.
    if (show) {
        if (!shared->host)
            shared->host = std::make_unique<BPrivate::FileDialogHost>(shared.get());
        shared->host->Show(settings);
    } else if (shared->host) {
        shared->host->Hide();
    }
}

// With a filter set, an entry that has vanished is refused, and a link is described by its own
// stat data, not its target's. The filter must not call panel methods that take the lock, since
// this thread already holds it.
bool BFilePanel::Shared::Accepts(const std::string& path)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!alive)
        return false;
    if (filter == NULL)
        return true;

    entry_ref ref;
    struct stat st;
    if (get_ref_for_path(path.c_str(), &ref) != B_OK || lstat(path.c_str(), &st) != 0)
        return false;
    BNode node(&ref);
    char type[B_MIME_TYPE_LENGTH] = "";
    // A node that cannot be opened, or whose type cannot be read, still reaches the filter, with
    // "" as its type.
    if (node.InitCheck() != B_OK || BNodeInfo(&node).GetType(type) != B_OK)
        type[0] = '\0';
    return filter->Filter(&ref, &node, &st, type);
}

bool BFilePanel::Shared::TakeChoice(BMessage* sent)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!alive)
        return false;
    // The copy replaces the default `what` too, so B_REFS_RECEIVED or B_SAVE_REQUESTED goes out
    // only when the panel has no message of its own. The refs are added to the copy, so they do
    // not pile up from one choice to the next.
    if (message)
        *sent = *message;
    if (settings.hideWhenDone)
        showing = false;
    return true;
}

void BFilePanel::Shared::Opened(const std::vector<std::string>& paths)
{
    BMessage sent(B_REFS_RECEIVED);
    if (!TakeChoice(&sent))
        return;
    // A path that no longer resolves is left out; the message goes even if no ref remains.
    for (const std::string& path : paths) {
        entry_ref ref;
        if (get_ref_for_path(path.c_str(), &ref) == B_OK)
            sent.AddRef("refs", &ref);
    }
    Send(&sent);
}

void BFilePanel::Shared::Saved(const std::string& folder, const std::string& name)
{
    BMessage sent(B_SAVE_REQUESTED);
    if (!TakeChoice(&sent))
        return;
    entry_ref ref;
    if (get_ref_for_path(folder.c_str(), &ref) == B_OK)
        sent.AddRef("directory", &ref);
    sent.AddString("name", name.c_str());
    Send(&sent);
}

void BFilePanel::Shared::Dismissed()
{
    BMessage sent(B_CANCEL);
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!alive)
            return;
        showing = false;
        // `old_what` names the request that was given up: the `what` of the panel's message, or
        // else the mode's default, so a save panel without a message reports B_SAVE_REQUESTED.
        uint32 what = mode == B_SAVE_PANEL ? uint32(B_SAVE_REQUESTED) : uint32(B_REFS_RECEIVED);
        if (message)
            what = message->what;
        sent.AddInt32("old_what", int32(what));
    }
    Send(&sent);
}

void BFilePanel::Shared::DirectoryChanged(const std::string& path)
{
    std::lock_guard<std::mutex> guard(lock);
    directory = path;
}

void BFilePanel::Shared::Send(BMessage* sent)
{
    BMessenger to;
    {
        std::lock_guard<std::mutex> guard(lock);
        to = targetSet ? target : be_app_messenger;
    }
    // Posting never waits for the target, so the main thread cannot block here.
    to.SendMessage(sent);
}

// Target and message are copied, but the filter is kept as a pointer, so it must stay alive until
// it is replaced or the panel is deleted.
BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target, const entry_ref* directory,
    uint32 nodeFlavors, bool allowMultipleSelection, BMessage* message, BRefFilter* filter,
    bool modal, bool hideWhenDone)
    : fShared(std::make_shared<Shared>())
{
    Shared& shared = *fShared;
    shared.mode = mode;
    if (target != NULL) {
        shared.target = *target;
        shared.targetSet = true;
    }
    if (message != NULL)
        shared.message = std::make_unique<BMessage>(*message);
    shared.filter = filter;
    shared.settings.save = mode == B_SAVE_PANEL;
    shared.settings.multiple = allowMultipleSelection;
    shared.settings.modal = modal;
    shared.settings.hideWhenDone = hideWhenDone;
    shared.settings.flavors = nodeFlavors != 0 ? nodeFlavors : uint32(B_FILE_NODE);
    shared.directory = HomeFolder();
    shared.settings.directory = shared.directory;
    // A folder that cannot be used leaves the home folder set just above.
    if (directory != NULL)
        SetPanelDirectory(directory);
}

// The dialog is destroyed by the posted Apply, on the main thread, not here. A choice that still
// arrives in between is dropped because `alive` is false.
BFilePanel::~BFilePanel()
{
    {
        std::lock_guard<std::mutex> guard(fShared->lock);
        fShared->alive = false;
        fShared->filter = NULL;
    }
    fShared->Post(fShared);
}

void BFilePanel::Show()
{
    {
        std::lock_guard<std::mutex> guard(fShared->lock);
        fShared->showing = true;
    }
    fShared->Post(fShared);
}

void BFilePanel::Hide()
{
    {
        std::lock_guard<std::mutex> guard(fShared->lock);
        fShared->showing = false;
    }
    fShared->Post(fShared);
}

bool BFilePanel::IsShowing() const
{
    std::lock_guard<std::mutex> guard(fShared->lock);
    return fShared->showing;
}

void BFilePanel::SetTarget(BMessenger target)
{
    std::lock_guard<std::mutex> guard(fShared->lock);
    fShared->target = target;
    fShared->targetSet = true;
}

void BFilePanel::SetMessage(BMessage* message)
{
    std::lock_guard<std::mutex> guard(fShared->lock);
    if (message != NULL)
        fShared->message = std::make_unique<BMessage>(*message);
    else
        fShared->message.reset();
}

// A running call of the old filter holds the lock, so once this returns the old one is no longer
// in use. The refilter task is posted because only the main thread may touch `host`.
void BFilePanel::SetRefFilter(BRefFilter* filter)
{
    {
        std::lock_guard<std::mutex> guard(fShared->lock);
        fShared->filter = filter;
    }
    EventLoop::Post([shared = fShared] {
        if (shared->host)
            shared->host->Refilter();
    });
}

BRefFilter* BFilePanel::RefFilter() const
{
    std::lock_guard<std::mutex> guard(fShared->lock);
    return fShared->filter;
}

// The disk is asked before the lock is taken. `directory` changes at once, so GetPanelDirectory
// reports the new folder even while the panel is hidden; the dialog gets it at the next Show.
status_t BFilePanel::SetPanelDirectory(const char* path)
{
    if (path == NULL)
        return B_BAD_VALUE;
    const std::string folder = FolderPath(path);
    if (folder.empty())
        return B_ENTRY_NOT_FOUND;
    {
        std::lock_guard<std::mutex> guard(fShared->lock);
        fShared->directory = folder;
        fShared->settings.directory = folder;
        if (!fShared->showing)
            return B_OK;
    }
    fShared->Post(fShared);
    return B_OK;
}

status_t BFilePanel::SetPanelDirectory(const entry_ref* ref)
{
    if (ref == NULL)
        return B_BAD_VALUE;
    BPath path(ref);
    if (path.InitCheck() != B_OK)
        return B_ENTRY_NOT_FOUND;
    return SetPanelDirectory(path.Path());
}

status_t BFilePanel::SetPanelDirectory(const BEntry* entry)
{
    if (entry == NULL)
        return B_BAD_VALUE;
    BPath path;
    if (entry->GetPath(&path) != B_OK)
        return B_ENTRY_NOT_FOUND;
    return SetPanelDirectory(path.Path());
}

void BFilePanel::GetPanelDirectory(entry_ref* ref) const
{
    if (ref == NULL)
        return;
    std::string folder;
    {
        std::lock_guard<std::mutex> guard(fShared->lock);
        folder = fShared->directory;
    }
    get_ref_for_path(folder.c_str(), ref);
}

// Labels stay in the settings and go out with each Apply that shows the dialog. Any value but
// B_CANCEL_BUTTON sets the default button's label.
void BFilePanel::SetButtonLabel(file_panel_button button, const char* label)
{
    {
        std::lock_guard<std::mutex> guard(fShared->lock);
        std::string& text = button == B_CANCEL_BUTTON ? fShared->settings.cancelLabel
                                                      : fShared->settings.defaultLabel;
        text = label != NULL ? label : "";
        if (!fShared->showing)
            return;
    }
    fShared->Post(fShared);
}

// NULL clears the dialog's text: an empty string is a change to apply, while an unset `saveText`
// means no change.
void BFilePanel::SetSaveText(const char* text)
{
    {
        std::lock_guard<std::mutex> guard(fShared->lock);
        fShared->settings.saveText = std::string(text != NULL ? text : "");
        if (!fShared->showing)
            return;
    }
    fShared->Post(fShared);
}

void BFilePanel::SetHideWhenDone(bool on)
{
    {
        std::lock_guard<std::mutex> guard(fShared->lock);
        fShared->settings.hideWhenDone = on;
        if (!fShared->showing)
            return;
    }
    fShared->Post(fShared);
}

bool BFilePanel::HidesWhenDone() const
{
    std::lock_guard<std::mutex> guard(fShared->lock);
    return fShared->settings.hideWhenDone;
}

// Needs no lock, as `mode` is written only in the constructor.
file_panel_mode BFilePanel::PanelMode() const
{
    return fShared->mode;
}
