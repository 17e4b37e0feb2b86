// Native file dialogs for BFilePanel: Qt's own (non-native) file dialog, run on the main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <storage/NodeFlavor.h>
#include <support/SupportDefs.h>

namespace BPrivate {

class PanelDialog;

struct FileDialogSettings {
    bool save = false;
    bool multiple = true;
    bool modal = false;
    bool hideWhenDone = true;
    uint32 flavors = B_FILE_NODE;  // node_flavor bits: which kinds of entry may be chosen
    std::string defaultLabel;      // "" keeps the host's label
    std::string cancelLabel;
    // Applied only when set, so that a later update does not undo the user's navigation or typing.
    std::optional<std::string> directory;
    std::optional<std::string> saveText;
};

// What the dialog reports; every call comes on the main thread.
class FileDialogClient {
public:
    virtual ~FileDialogClient();
    // Whether the entry at `path` may be listed and chosen.
    virtual bool Accepts(const std::string& path) = 0;
    // The user chose these entries (each allowed by the flavours and accepted by Accepts).
    virtual void Opened(const std::vector<std::string>& paths) = 0;
    // The user chose the name `name` in the folder `directory` of a save dialog.
    virtual void Saved(const std::string& directory, const std::string& name) = 0;
    // The user dismissed the dialog: Cancel, Escape or the window's close button.
    virtual void Dismissed() = 0;
    virtual void DirectoryChanged(const std::string& path) = 0;
};

// One dialog, used on the main thread only. The client must outlive the host.
class FileDialogHost {
public:
    explicit FileDialogHost(FileDialogClient* client);
    // Closes the dialog without telling the client.
    ~FileDialogHost();
    FileDialogHost(const FileDialogHost&) = delete;
    FileDialogHost& operator=(const FileDialogHost&) = delete;

    // Applies the settings, shows the dialog, raises it and gives it the keyboard.
    void Show(const FileDialogSettings& settings);
    void Hide();
    // Asks the client again about every listed entry.
    void Refilter();

private:
    PanelDialog* fDialog;
};

}  // namespace BPrivate
