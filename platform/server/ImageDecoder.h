// Image files decoded by the host's image readers into B_RGBA32 bitmaps, on any thread.
#pragma once

class BBitmap;

namespace BPrivate {

// A new bitmap (0, 0, w - 1, h - 1), straight alpha, or null for anything that does not read
// as an image. Prints nothing, whatever the readers would have to say about a broken file.
BBitmap* DecodeImageFile(const char* path);

}  // namespace BPrivate
