// BPicture: a recorded list of drawing operations, played back onto a view or turned into a shape.
#pragma once

#include <support/SupportDefs.h>

class BPicture;

namespace BPrivate {
struct PictureData;
const PictureData& PictureDataOf(const BPicture& picture);
PictureData& PictureDataOf(BPicture& picture);
}  // namespace BPrivate

class BPicture {
public:
    BPicture();
    BPicture(const BPicture& other);
    virtual ~BPicture();
    BPicture& operator=(const BPicture& other);

private:
    friend const BPrivate::PictureData& BPrivate::PictureDataOf(const BPicture&);
    friend BPrivate::PictureData& BPrivate::PictureDataOf(BPicture&);

    BPrivate::PictureData* fData;
};
