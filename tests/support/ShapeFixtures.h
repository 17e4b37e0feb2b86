// Fixtures for shape tests: a disk image with a transparent surround, the picture that records
// it as the dock's icon shapes are recorded, and the coverage of X shape rectangles.
#pragma once

#include <vector>

#include <interface/Rect.h>

#include "XClient.h"

class BBitmap;
class BPicture;
class BWindow;

inline constexpr int kDiskImageSize = 50;

// Whether the disk image's pixel is opaque.
bool DiskOpaque(int x, int y);
// A new kDiskImageSize square B_RGBA32 image: the disk in colour 0xDCA028, the rest alpha 0.
BBitmap* DiskImage();
// Records `image` drawn in B_OP_OVER mode into `rect`, in a temporary view of the (locked)
// window; the caller owns the picture.
BPicture* ShapePicture(BWindow* window, BRect rect, const BBitmap* image);
// Which pixels of a width x height window the rectangles cover, row by row.
std::vector<bool> Coverage(const std::vector<XBox>& rects, int width, int height);
