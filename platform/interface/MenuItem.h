// BMenuItem and BSeparatorItem: the entries of a BMenu.
#pragma once

#include <string>

#include <app/Invoker.h>

class BMenu;
class BMessage;

// An item owns its message. Its target, when set, receives the message when the item is chosen
// from a menu that delivers messages.
class BMenuItem : public BInvoker {
public:
    BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
    virtual ~BMenuItem();

    virtual void SetLabel(const char* label);
    const char* Label() const;

    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;

    virtual void SetMarked(bool marked);
    bool IsMarked() const;

    // The character is shown with its modifiers (the command key is Alt on this host).
    virtual void SetShortcut(char shortcut, uint32 modifiers);
    char Shortcut(uint32* modifiers = NULL) const;

    // The menu that holds the item; NULL when it is in none.
    BMenu* Menu() const;

    virtual bool IsSeparator() const;

private:
    friend class BMenu;

    std::string fLabel;
    BMenu* fMenu;
    uint32 fModifiers;
    char fShortcut;
    bool fEnabled;
    bool fMarked;
};

// A line between groups of items; it cannot be chosen.
class BSeparatorItem : public BMenuItem {
public:
    BSeparatorItem();
    virtual ~BSeparatorItem();

    virtual void SetEnabled(bool enabled);
    virtual bool IsSeparator() const;
};
