// The bar's settings: loading them at start (which builds the icon row) and saving them.
#include "SettingsFile.h"

#include <app/Message.h>
#include <dock/app/VuvezApplication.h>
#include <dock/bar/BackWindow.h>
#include <dock/icons/VuvezWindow.h>
#include <storage/Directory.h>
#include <storage/File.h>

#include <cstdio>

namespace {

BString Key(const char* prefix, int32 index)
{
    BString key(prefix);
    key << index;
    return key;
}

} // namespace

void BackWindow::LoadInitSettings(BMessage* settings)
{
    if (!LockLooper())
        return;
    VuvezApplication* app = dock_app();
    BFile file(settings::File().Path(), B_READ_WRITE);
    if (file.InitCheck() != B_OK) {
        alwaysFront = true;
        UnlockLooper();
        return;
    }
    settings->Unflatten(&file);

    const char* text = nullptr;
    app->rowLock.Lock();
    if (settings->FindString("derniers_raccourcis", &text) == B_OK)
        lastShortcutFolder = text;
    if (settings->FindString("derniers_icones", &text) == B_OK)
        lastIconFolder = text;
    app->rowLock.Unlock();

    int32 size = 0;
    settings->FindInt32("icon_size", &size);
    iconSize = size >= 1 ? size : 100;
    app->iconSize = iconSize;
    printf("icon_size = %d\n", int(size));

    int32 expanded = 0;
    settings->FindInt32("exp_icon_size", &expanded);
    expandedIconSize = expanded >= 1 ? expanded : (iconSize * 3) / 2;
    app->expandedIconSize = expandedIconSize;

    bool front = false;
    settings->FindBool("front_window", &front);
    alwaysFront = front;

    int32 count = 0;
    settings->FindInt32("icon_number", &count);
    printf("found : %d icons\n", int(count));
    for (int32 i = 0; i < count; i++) {
        const BString shortcutKey = Key("shortcut_", i);
        const char* shortcut = "";
        if (settings->FindString(shortcutKey.String(), &shortcut) != B_OK)
            shortcut = "";
        printf("shortcut '%s' loaded in '%s'\n'", shortcut, shortcutKey.String());
        const BString iconKey = Key("icon_", i);
        const char* icon = "";
        if (settings->FindString(iconKey.String(), &icon) != B_OK)
            icon = "";
        printf("icon '%s' loaded in '%s'\n'", icon, iconKey.String());
        AddIcon(shortcut, icon, i);
    }
    UnlockLooper();
}

void BackWindow::SaveInitSettings(BMessage* settings)
{
    VuvezApplication* app = dock_app();
    settings->MakeEmpty();
    settings->AddInt32("icon_size", iconSize);
    settings->AddInt32("exp_icon_size", expandedIconSize);
    settings->AddBool("front_window", alwaysFront);

    app->rowLock.Lock();
    settings->AddString("derniers_raccourcis", lastShortcutFolder.String());
    settings->AddString("derniers_icones", lastIconFolder.String());
    printf("dernier raccourcis : %s\n", lastShortcutFolder.String());
    printf("dernier raccourcis : %s\n", lastIconFolder.String());
    const char* added = "";
    settings->FindString("derniers_raccourcis", &added);
    printf("dernier raccourcis : %s\n", added);
    settings->FindString("derniers_icones", &added);
    printf("dernier raccourcis : %s\n", added);

    const int32 count = iconWindows.CountItems();
    settings->AddInt32("icon_number", count);
    printf("number of iconview : '%d'\n'", int(count));
    printf("number of iconview saved : '%d'\n'", int(count));
    for (int32 i = 0; i < count; i++) {
        VuvezWindow* window = static_cast<VuvezWindow*>(iconWindows.ItemAt(i));
        const BString shortcutKey = Key("shortcut_", i);
        settings->AddString(shortcutKey.String(), window->shortcutPath.String());
        printf("shortcut '%s' saved to '%s'\n'", window->shortcutPath.String(),
               shortcutKey.String());
        const BString iconKey = Key("icon_", i);
        settings->AddString(iconKey.String(), window->imagePath.String());
        printf("icon '%s' saved to '%s'\n'", window->imagePath.String(), iconKey.String());
    }
    app->rowLock.Unlock();

    create_directory(settings::Folder().Path(), 0777);
    settings::WriteReplacing(settings::File(), *settings);
}
