// BFilePanel and BRefFilter: the dialog in which the user chooses files or folders to open, or a
// name to save under; the choice goes to a target as a message.
#pragma once

#include <sys/stat.h>

#include <memory>

#include <storage/NodeFlavor.h>
#include <support/SupportDefs.h>

class BEntry;
class BMessage;
class BMessenger;
class BNode;
struct entry_ref;

enum file_panel_mode {
    B_OPEN_PANEL,
    B_SAVE_PANEL
};

enum file_panel_button {
    B_CANCEL_BUTTON,
    B_DEFAULT_BUTTON
};

// Decides which entries a panel shows. Called on the main thread, once per entry the panel lists
// and once per entry the user chooses (a name typed by hand included), with the entry's ref, its
// node and MIME type (of what a link points to: "application/x-vnd.Be-directory" for a folder,
// "application/x-vnd.Be-volume" for a mounted volume, "" when unknown) and its stat record (of the
// entry itself: a link is seen as a link).
class BRefFilter {
public:
    virtual ~BRefFilter();
    virtual bool Filter(const entry_ref* ref, BNode* node, struct stat* st,
        const char* mimeType) = 0;
};

// A non-modal dialog (unless `modal`), shown and run by the display server. Several may be open at
// once. An open panel sends a copy of its message (by default a B_REFS_RECEIVED) with every chosen
// entry under "refs" to its target (by default the application); a save panel sends its message
// (by default B_SAVE_REQUESTED) with the folder under "directory" and the name under "name".
// Entries the filter rejects are never sent: when the user types one, the panel stays open.
// Dismissing the panel (Cancel, Escape, closing its window) sends B_CANCEL with "old_what" (the
// message's code). `nodeFlavors` 0 means files only; a folder can be chosen only when
// B_DIRECTORY_NODE is among them (otherwise choosing a folder opens it).
// The panel copies the target and the message; it does not own the filter, which must live until
// the panel is deleted. Deleting the panel closes its dialog, and after the destructor returns the
// filter is no longer called. The calls are safe from any thread.
class BFilePanel {
public:
    BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = NULL,
        const entry_ref* directory = NULL, uint32 nodeFlavors = 0,
        bool allowMultipleSelection = true, BMessage* message = NULL, BRefFilter* filter = NULL,
        bool modal = false, bool hideWhenDone = true);
    virtual ~BFilePanel();

    void Show();
    void Hide();
    bool IsShowing() const;

    void SetTarget(BMessenger target);
    void SetMessage(BMessage* message);  // copied; NULL restores the default

    void SetRefFilter(BRefFilter* filter);
    BRefFilter* RefFilter() const;

    // A folder that does not exist leaves the panel's folder unchanged (B_ENTRY_NOT_FOUND).
    status_t SetPanelDirectory(const char* path);
    status_t SetPanelDirectory(const entry_ref* ref);
    status_t SetPanelDirectory(const BEntry* entry);
    void GetPanelDirectory(entry_ref* ref) const;

    void SetButtonLabel(file_panel_button button, const char* label);
    void SetSaveText(const char* text);

    void SetHideWhenDone(bool on);
    bool HidesWhenDone() const;

    file_panel_mode PanelMode() const;

private:
    struct Shared;

    std::shared_ptr<Shared> fShared;
};
