// BTranslationUtils: image files decoded into bitmaps by the host's image readers.
#pragma once

#include <support/SupportDefs.h>

class BBitmap;
class BTranslatorRoster;

class BTranslationUtils {
public:
    // A new B_RGBA32 bitmap with bounds (0, 0, w - 1, h - 1) and straight alpha, owned by the
    // caller; NULL, without any message, for a missing, unreadable or non-image file. The roster
    // is accepted for compatibility: the host's readers are always used. Safe on any thread.
    static BBitmap* GetBitmap(const char* path, BTranslatorRoster* roster = NULL);
    static BBitmap* GetBitmapFile(const char* path, BTranslatorRoster* roster = NULL);

private:
    BTranslationUtils() = delete;
};
