// BPicture: owns its list of recorded operations; copies are deep.
#include <interface/Picture.h>

#include <interface/DrawingOps.h>

BPicture::BPicture() : fData(new BPrivate::PictureData) {}

BPicture::BPicture(const BPicture& other) : fData(new BPrivate::PictureData(*other.fData)) {}

BPicture::~BPicture()
{
    delete fData;
}

BPicture& BPicture::operator=(const BPicture& other)
{
    if (this != &other)
        *fData = *other.fData;
    return *this;
}

namespace BPrivate {

const PictureData& PictureDataOf(const BPicture& picture)
{
    return *picture.fData;
}

PictureData& PictureDataOf(BPicture& picture)
{
    return *picture.fData;
}

}  // namespace BPrivate
