// The dock's own message codes (four characters read as a big-endian number) and window flag.
#pragma once

#include <support/SupportDefs.h>

enum : uint32 {
    // Bar buttons, the Add panel and the preferences window (handled by the bar).
    kMsgAddIconPressed = 'dAIW',
    kMsgIconChosen = 'dAIc',
    kMsgSettingsPressed = 'dOSW',
    kMsgClosePressed = 'dClA',
    kMsgAlwaysFront = 'dAOT',
    kMsgNotAlwaysFront = 'dNAT',
    kMsgIconSize = 'dISi',
    // "Change" in the preferences (handled by the application).
    kMsgChangeBackground = 'dChB',
    // The icon menu and the icon's file panels (handled by the icon view).
    kMsgModifyShortcut = 'dMOS',
    kMsgModifyIcon = 'dMOI',
    kMsgMoveToLeft = 'dMTL',
    kMsgMoveToRight = 'dMTR',
    kMsgRemove = 'dREM',
    kMsgShortcutChosen = 'dChS',
    kMsgImageChosen = 'dChI',
    // Row changes that an icon hands to the bar's thread, so that only the bar ever holds two
    // window locks at once (its own, then one icon's): "window" is the icon (pointer, compared
    // only), "size"/"expanded" the icon view's metrics.
    kMsgRowRemoved = 'dRRm',
    kMsgRowSwap = 'dRSw',
    // The application to the bar: save the settings now, without quitting (the desktop session
    // asked).
    kMsgSaveNow = 'dSav',
    // The bar to itself: lay out a row that no longer fits, once for a burst of added icons.
    kMsgLayOutRow = 'dLay',
};

// A window flag bit without a name on the platform, which every dock window sets beside the
// named flags (an icon window's flags are 0x20000072 in all).
inline constexpr uint32 kDockWindowFlag = 0x20000000;
