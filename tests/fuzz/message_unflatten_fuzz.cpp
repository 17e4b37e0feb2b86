// Fuzzes BMessage::Unflatten: any bytes either give an error and an empty message, or a message
// that flattens back to exactly the bytes it was read from.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <app/Message.h>
#include <support/DataIO.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BMemoryIO stream(data, size);
    BMessage message('prev');
    message.AddInt32("left over", 1);
    if (message.Unflatten(&stream) != B_OK) {
        if (message.what != 0 || !message.IsEmpty())
            abort();
        return 0;
    }
    const size_t used = size_t(stream.Position());
    const ssize_t flatSize = message.FlattenedSize();
    if (flatSize < 0 || size_t(flatSize) != used)
        abort();
    std::string again(used, '\0');
    if (message.Flatten(again.data(), flatSize) != B_OK || memcmp(again.data(), data, used) != 0)
        abort();
    // Nested messages were validated on the way in: reading them must succeed too.
    char* name;
    type_code type;
    int32 count;
    for (int32 i = 0; message.GetInfo(B_MESSAGE_TYPE, i, &name, &type, &count) == B_OK; i++) {
        for (int32 j = 0; j < count; j++) {
            BMessage inner;
            if (message.FindMessage(name, j, &inner) != B_OK)
                abort();
        }
    }
    return 0;
}
