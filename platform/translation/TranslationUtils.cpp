// BTranslationUtils: the translators are the host's image readers.
#include <translation/TranslationUtils.h>

#include <server/ImageDecoder.h>

BBitmap* BTranslationUtils::GetBitmap(const char* path, BTranslatorRoster*)
{
    return BPrivate::DecodeImageFile(path);
}

BBitmap* BTranslationUtils::GetBitmapFile(const char* path, BTranslatorRoster*)
{
    return BPrivate::DecodeImageFile(path);
}
