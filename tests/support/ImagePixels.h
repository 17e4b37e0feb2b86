// Images for painter and picture tests: pixel words the image owns, as a picture records them.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <interface/DrawingOps.h>

// An image `width` x `height` of the words 0xAARRGGBB, row by row.
inline BPrivate::ImagePixels ImageOf(int32 width, int32 height, std::vector<uint32> words,
    bool hasAlpha = true)
{
    auto storage = std::make_shared<std::vector<uint32>>(std::move(words));
    BPrivate::ImagePixels image;
    image.width = width;
    image.height = height;
    image.wordsPerRow = width;
    image.pixels = storage->data();
    image.storage = storage;
    image.hasAlpha = hasAlpha;
    return image;
}
