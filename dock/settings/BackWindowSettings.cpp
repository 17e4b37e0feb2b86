// The bar's settings: loading them at start (which builds the icon row) and saving them.
#include "SettingsFile.h"

#include <app/Message.h>
#include <dock/app/TraceText.h>
#include <dock/app/VuvezApplication.h>
#include <dock/bar/BackWindow.h>
#include <dock/icons/VuvezWindow.h>
#include <storage/Directory.h>
#include <storage/File.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Turns the settings file into the bar's state and icon row at start, and turns them back into a
// file on saving. Loading replaces missing or unusable sizes by defaults and then adds an icon for
// each stored entry; an entry that yields no icon is remembered with its index. Saving puts such
// entries back among the icons shown and numbers the result from 0, so entry 3 is held by
// "shortcut_3" and "icon_3". Row data is read and changed inside the row's lock.
BString Key(const char* prefix, int32 index)
{
    BString key(prefix);
    key << index;
    return key;
}

}  // namespace

// The window stays locked from the first check to the end, so a return added after that check must
// unlock it too.
void BackWindow::LoadInitSettings(BMessage* settings)
{
    if (!LockLooper())
        return;
    VuvezApplication* app = dock_app();
    // Reading only: a file the user may read but not write still loads.
    BFile file(settings::File().Path(), B_READ_ONLY);
    const status_t opened = file.InitCheck();
    if (opened != B_OK) {
        // A file that is there but does not open is kept, so the first save cannot lose it.
        if (opened != B_ENTRY_NOT_FOUND)
            settings::SetAside(settings::File(),
                opened == B_PERMISSION_DENIED ? strerror(EACCES) : "it cannot be read");
        // With no file to read, the bar floats in front, no icon is added and the application's
        // sizes keep their earlier values. A file that opens but lacks "front_window" gives false
        // instead.
        alwaysFront = true;
        UnlockLooper();
        return;
    }
    // A failed read does not end the loading: whatever the message lacks gets its default below.
    if (settings::Read(file, settings) != B_OK)
        settings::SetAside(settings::File(), "not a settings message");

    const char* text = nullptr;
    app->row.WithLocked([&](RowState& row) {
        if (settings->FindString("derniers_raccourcis", &text) == B_OK)
            row.lastShortcutFolder = text;
        if (settings->FindString("derniers_icones", &text) == B_OK)
            row.lastIconFolder = text;
    });

    // Zero is not a showable size, so a missing key and a size out of range both end as 100. The
    // trace prints the value found, not the one used.
    int32 size = 0;
    settings->FindInt32("icon_size", &size);
    const int32 iconSize = settings::IsShowableSize(size) ? size : 100;
    app->iconSize = iconSize;
    app->rowIconSize = iconSize;
    printf("icon_size = %d\n", int(size));

    int32 expanded = 0;
    settings->FindInt32("exp_icon_size", &expanded);
    // The default is one and a half times the resting size, rounded down: 100 gives 150, and 75
    // gives 225 / 2 = 112.
    app->expandedIconSize = settings::IsShowableSize(expanded) ? expanded : (iconSize * 3) / 2;

    bool front = false;
    settings->FindBool("front_window", &front);
    alwaysFront = front;

    // The count is only an upper bound for the indices. With a count of 5 and keys for 0 and 3
    // alone, the loop below runs for 0 and then 3.
    int32 count = 0;
    settings->FindInt32("icon_number", &count);
    printf("found : %d icons\n", int(count));
    // Entries the file does not hold would only print empty traces and make nothing.
    for (const int32 i : settings::EntryIndices(*settings, count)) {
        const BString shortcutKey = Key("shortcut_", i);
        const char* shortcut = "";
        // One key is enough for an index to be listed, so the other may be missing. The text is
        // set again because a failed search may have changed the pointer.
        if (settings->FindString(shortcutKey.String(), &shortcut) != B_OK)
            shortcut = "";
        printf("shortcut '%s' loaded in '%s'\n'", TraceText(shortcut).String(),
            shortcutKey.String());
        const BString iconKey = Key("icon_", i);
        const char* icon = "";
        if (settings->FindString(iconKey.String(), &icon) != B_OK)
            icon = "";
        printf("icon '%s' loaded in '%s'\n'", TraceText(icon).String(), iconKey.String());
        // Whether AddIcon made an icon is judged by the row's length before and after the call.
        const int32 before =
            app->row.WithLocked([](RowState& row) { return row.iconWindows.CountItems(); });
        AddIcon(shortcut, icon, i);
        // An image that does not read now (a drive not mounted yet) may read at a later start:
        // the entry stays in the file, at its place.
        app->row.WithLocked([&](RowState& row) {
            if (row.iconWindows.CountItems() != before)
                return;
            // The loop runs through rising indices, so the kept entries are stored in rising
            // order, which saving relies on.
            row.keptEntries.push_back({i, shortcut, icon});
            fprintf(stderr,
                "vovureru: the image '%s' of shortcut %d cannot be read; the shortcut is "
                "kept for a later start\n",
                TraceText(icon).String(), int(i));
        });
    }
    UnlockLooper();
}

void BackWindow::SaveInitSettings(BMessage* settings)
{
    VuvezApplication* app = dock_app();
    // Starting from an empty message keeps old keys, such as those of removed icons, out of the
    // file.
    settings->MakeEmpty();
    settings->AddInt32("icon_size", app->iconSize);
    settings->AddInt32("exp_icon_size", app->expandedIconSize);
    settings->AddBool("front_window", alwaysFront);

    std::vector<std::pair<BString, BString>> entries;
    // The row is copied in one hold of its lock, and the file is written after the release, so
    // slow disk work does not block the row.
    const int32 shown = app->row.WithLocked([&](RowState& row) {
        settings->AddString("derniers_raccourcis", row.lastShortcutFolder.String());
        settings->AddString("derniers_icones", row.lastIconFolder.String());
        printf("dernier raccourcis : %s\n", TraceText(row.lastShortcutFolder.String()).String());
        printf("dernier raccourcis : %s\n", TraceText(row.lastIconFolder.String()).String());
        const char* added = "";
        settings->FindString("derniers_raccourcis", &added);
        printf("dernier raccourcis : %s\n", TraceText(added).String());
        settings->FindString("derniers_icones", &added);
        printf("dernier raccourcis : %s\n", TraceText(added).String());

        // The icons shown, with the entries kept from the start put back at their places.
        const int32 count = row.iconWindows.CountItems();
        for (int32 i = 0; i < count; i++) {
            VuvezWindow* window = static_cast<VuvezWindow*>(row.iconWindows.ItemAt(i));
            const IconPaths& paths = row.PathsOf(window);
            entries.emplace_back(paths.shortcutPath, paths.imagePath);
        }
        for (const RowState::KeptEntry& kept : row.keptEntries) {
            // With A, B and C shown and entries kept at 1 and 3, the first insertion gives A, K1,
            // B, C and the second A, K1, B, K3, C. Taking 3 first would put K3 after C. An index
            // past the end, possible once icons were removed, is cut to the end.
            const size_t place = std::min(size_t(kept.index), entries.size());
            entries.emplace(entries.begin() + long(place), kept.shortcutPath, kept.imagePath);
        }
        return count;
    });

    const int32 count = int32(entries.size());
    // The stored count includes the kept entries, otherwise the last ones would fall outside the
    // bound at the next start.
    settings->AddInt32("icon_number", count);
    printf("number of iconview : '%d'\n'", int(shown));
    printf("number of iconview saved : '%d'\n'", int(count));
    for (int32 i = 0; i < count; i++) {
        const auto& [shortcut, image] = entries[size_t(i)];
        const BString shortcutKey = Key("shortcut_", i);
        settings->AddString(shortcutKey.String(), shortcut.String());
        printf("shortcut '%s' saved to '%s'\n'", TraceText(shortcut.String()).String(),
            shortcutKey.String());
        const BString iconKey = Key("icon_", i);
        settings->AddString(iconKey.String(), image.String());
        printf("icon '%s' saved to '%s'\n'", TraceText(image.String()).String(), iconKey.String());
    }

    // The folder may not exist before the first save, and the writing needs it for its temporary
    // file.
    create_directory(settings::Folder().Path(), 0777);
    settings::WriteReplacing(settings::File(), *settings);
}
