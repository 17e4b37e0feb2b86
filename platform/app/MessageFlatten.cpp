// BMessage's flattened form (docs/flattened-message.md): little-endian, versioned, every length
// checked against the bytes actually present before anything is allocated for it.
#include <app/Message.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include <app/MessagePrivate.h>

using message_internal::Field;

namespace {

constexpr char kMagic[4] = {'V', 'M', 'S', 'G'};
constexpr uint16 kVersion = 1;
// Four bytes of magic, two of version, two that must be zero, then what, field count and body size
// at four bytes each: 4 + 2 + 2 + 4 + 4 + 4 = 20. The body size does not include these 20 bytes.
constexpr size_t kHeaderSize = 20;
// type, flags, name length, item count: a field's smallest size without name and items.
constexpr size_t kFieldOverhead = 4 + 1 + 2 + 4;
// Every item has a 4-byte size and at least one byte.
constexpr size_t kSmallestItem = 5;
// ParseField rejects a field with any other flag bit set, so a new flag makes the data unreadable
// to this reader.
constexpr uint8 kFixedSizeFlag = 0x01;
// Nesting depth of messages inside messages that a reader accepts.
constexpr int kMaxDepth = 32;
// A stream is read in pieces of this size, so a lying length costs at most one piece.
constexpr size_t kReadChunk = 64 * 1024;

// The size of one item of the types whose size is known, 0 for any other type.
size_t KnownItemSize(type_code type)
{
    // The 0 for strings, refs, nested messages and unlisted types makes CheckItem skip its length
    // test. A size changed here makes fields flattened with the old size fail to parse.
    switch (type) {
        case B_INT8_TYPE:
        case B_UINT8_TYPE:
        case B_BOOL_TYPE:
        case B_CHAR_TYPE:
            return 1;
        case B_INT16_TYPE:
        case B_UINT16_TYPE:
            return 2;
        case B_INT32_TYPE:
        case B_UINT32_TYPE:
        case B_FLOAT_TYPE:
        case B_RGB_COLOR_TYPE:
            return 4;
        case B_INT64_TYPE:
        case B_UINT64_TYPE:
        case B_DOUBLE_TYPE:
        case B_POINTER_TYPE:
        case B_OFF_T_TYPE:
        case B_TIME_TYPE:
        case B_SIZE_T_TYPE:
        case B_SSIZE_T_TYPE:
        case B_POINT_TYPE:
        case B_MESSENGER_TYPE:
            return 8;
        case B_RECT_TYPE:
            return 16;
        default:
            return 0;
    }
}

// The width of the numbers an item of this type is made of (they are swapped on a big-endian
// host); 1 when there is nothing to swap.
size_t SwapUnit(type_code type)
{
    // The unit can be smaller than the item: a point is 8 bytes swapped as two 4-byte numbers, a
    // rect 16 bytes swapped as four. Nested messages fall to the default because their bytes stay
    // in the flattened little-endian form.
    switch (type) {
        case B_INT16_TYPE:
        case B_UINT16_TYPE:
            return 2;
        case B_INT32_TYPE:
        case B_UINT32_TYPE:
        case B_FLOAT_TYPE:
        case B_POINT_TYPE:
        case B_RECT_TYPE:
        case B_MESSENGER_TYPE:
            return 4;
        case B_INT64_TYPE:
        case B_UINT64_TYPE:
        case B_DOUBLE_TYPE:
        case B_POINTER_TYPE:
        case B_OFF_T_TYPE:
        case B_TIME_TYPE:
        case B_SIZE_T_TYPE:
        case B_SSIZE_T_TYPE:
            return 8;
        default:
            return 1;
    }
}

// Reversing each unit is its own inverse, so ParseField uses this to get native order and Flatten
// to get back to little-endian. With a unit of 4, bytes 01 02 03 04 become 04 03 02 01. On a
// little-endian host the item is left alone.
void SwapLittleAndNative(std::string& item, type_code type)
{
    if (std::endian::native == std::endian::big) {
        size_t unit = SwapUnit(type);
        for (size_t i = 0; unit > 1 && i + unit <= item.size(); i += unit)
            std::reverse(item.begin() + i, item.begin() + i + unit);
    }
}

// Writes the low byte first and moves the caller's pointer past it: 0x0102 becomes 02 01. There is
// no bounds check here; Flatten compares the buffer with FlattenedSize() before its first write.
void Put16(char*& out, uint16 value)
{
    out[0] = char(value);
    out[1] = char(value >> 8);
    out += 2;
}

void Put32(char*& out, uint32 value)
{
    for (int i = 0; i < 4; i++)
        out[i] = char(value >> (8 * i));
    out += 4;
}

// The cast through uint8 matters where char is signed: without it a byte such as 0x80 would be
// sign-extended and set all the higher bits of the result.
uint32 Get32(const char* in)
{
    uint32 value = 0;
    for (int i = 0; i < 4; i++)
        value |= uint32(uint8(in[i])) << (8 * i);
    return value;
}

uint16 Get16(const char* in)
{
    return uint16(uint8(in[0]) | (uint8(in[1]) << 8));
}

// Reads numbers off a bounded buffer; every read checks what is left first.
class Reader {
public:
    // The bytes are borrowed, not copied, so the buffer must outlive the reader and the pointers
    // Take() hands out.
    Reader(const char* data, size_t size) : fData(data), fLeft(size) {}

    size_t Left() const { return fLeft; }
    // Comparing with the count left, rather than adding to the pointer, cannot overflow however
    // large the size is. A failed call moves nothing, and a size of 0 succeeds, which is how an
    // empty name gets through.
    bool Take(size_t size, const char** bytes)
    {
        if (size > fLeft)
            return false;
        *bytes = fData;
        fData += size;
        fLeft -= size;
        return true;
    }
    bool U8(uint8* value)
    {
        const char* bytes;
        if (!Take(1, &bytes))
            return false;
        *value = uint8(bytes[0]);
        return true;
    }
    bool U16(uint16* value)
    {
        const char* bytes;
        if (!Take(2, &bytes))
            return false;
        *value = Get16(bytes);
        return true;
    }
    bool U32(uint32* value)
    {
        const char* bytes;
        if (!Take(4, &bytes))
            return false;
        *value = Get32(bytes);
        return true;
    }

private:
    const char* fData;
    size_t fLeft;
};

struct Header {
    uint32 what;
    uint32 fieldCount;
    uint32 bodySize;
};

// Reads kHeaderSize bytes unchecked, so each caller must make sure they are there first. Wrong
// magic is told apart from a right magic with an unsupported version or a nonzero reserved field.
status_t ParseHeader(const char* bytes, Header* header)
{
    if (memcmp(bytes, kMagic, 4) != 0)
        return B_NOT_A_MESSAGE;
    if (Get16(bytes + 4) != kVersion || Get16(bytes + 6) != 0)
        return B_BAD_DATA;
    header->what = Get32(bytes + 8);
    header->fieldCount = Get32(bytes + 12);
    header->bodySize = Get32(bytes + 16);
    return B_OK;
}

// Declared early because the parsing is recursive: ParseMessage calls ParseField, which calls
// CheckItem, which calls ParseMessage for a nested message.
status_t ParseMessage(const char* data, size_t size, int depth, uint32* what,
    std::vector<Field>* fields);

// Checks one item's bytes against what its type requires.
status_t CheckItem(type_code type, const std::string& item, int depth)
{
    size_t known = KnownItemSize(type);
    if (known != 0 && item.size() != known)
        return B_BAD_DATA;
    // back() needs a nonempty item, which ParseField ensures by refusing size 0. An empty string
    // therefore takes one byte, its terminator.
    if ((type == B_STRING_TYPE || type == B_REF_TYPE) && item.back() != '\0')
        return B_BAD_DATA;
    // The nested message is parsed only to validate it; the result is dropped and the item keeps
    // its flattened bytes. The outermost message has depth 0, so one at depth 32 is still
    // accepted, but not a message inside that one. A nested item with wrong magic makes the whole
    // parse return B_NOT_A_MESSAGE.
    if (type == B_MESSAGE_TYPE) {
        if (depth >= kMaxDepth)
            return B_BAD_DATA;
        uint32 innerWhat;
        std::vector<Field> inner;
        return ParseMessage(item.data(), item.size(), depth + 1, &innerWhat, &inner);
    }
    return B_OK;
}

// On an error the field may be partly filled; ParseMessage then discards it.
status_t ParseField(Reader& reader, int depth, Field* field)
{
    uint32 type, count;
    uint8 flags;
    uint16 nameLength;
    const char* name;
    // The reads run left to right in the order Flatten writes them, and the first one that fails
    // stops the rest.
    if (!reader.U32(&type) || !reader.U8(&flags) || !reader.U16(&nameLength)
        || !reader.Take(nameLength, &name) || !reader.U32(&count))
        return B_BAD_DATA;
    if ((flags & ~kFixedSizeFlag) != 0 || type == B_ANY_TYPE || count == 0
        || memchr(name, '\0', nameLength) != nullptr)
        return B_BAD_DATA;
    // Never believe a count the remaining bytes cannot hold.
    if (count > reader.Left() / kSmallestItem)
        return B_BAD_DATA;
    field->name.assign(name, nameLength);
    field->type = type;
    field->fixedSize = (flags & kFixedSizeFlag) != 0;
    // The check above bounds this allocation: with 100 bytes left, at most 100 / 5 = 20 items can
    // be announced.
    field->items.reserve(count);
    for (uint32 i = 0; i < count; i++) {
        uint32 itemSize;
        const char* bytes;
        // Refusing size 0 is what makes kSmallestItem a true minimum and lets CheckItem look at
        // the last byte.
        if (!reader.U32(&itemSize) || itemSize == 0 || !reader.Take(itemSize, &bytes))
            return B_BAD_DATA;
        std::string item(bytes, itemSize);
        if (field->fixedSize && i > 0 && item.size() != field->items.front().size())
            return B_BAD_DATA;
        status_t status = CheckItem(type, item, depth);
        if (status != B_OK)
            return status;
        // Swapped only after the check; from here on the item is held in the host's byte order.
        SwapLittleAndNative(item, type);
        field->items.push_back(std::move(item));
    }
    return B_OK;
}

// Parses a whole flattened message of exactly `size` bytes.
status_t ParseMessage(const char* data, size_t size, int depth, uint32* what,
    std::vector<Field>* fields)
{
    if (size < kHeaderSize)
        return B_BAD_DATA;
    Header header;
    status_t status = ParseHeader(data, &header);
    if (status != B_OK)
        return status;
    // The size test above keeps this subtraction from wrapping. The match must be exact, for
    // nested messages too.
    if (header.bodySize != size - kHeaderSize)
        return B_BAD_DATA;
    Reader reader(data + kHeaderSize, header.bodySize);
    if (header.fieldCount > reader.Left() / (kFieldOverhead + kSmallestItem))
        return B_BAD_DATA;
    // A field takes at least 11 + 5 = 16 bytes, so a 160-byte body can announce at most 10 fields.
    fields->reserve(header.fieldCount);
    std::unordered_set<std::string_view> names;
    for (uint32 i = 0; i < header.fieldCount; i++) {
        Field field;
        status = ParseField(reader, depth, &field);
        if (status != B_OK)
            return status;
        // Moved into the vector before its name is recorded: a view of the local field's name
        // would dangle once that field is gone.
        fields->push_back(std::move(field));
        // The views stay valid: reserve() above keeps the vector from reallocating.
        if (!names.insert(fields->back().name).second)
            return B_BAD_DATA;
    }
    // Bytes left over after the last announced field make the message invalid.
    if (reader.Left() != 0)
        return B_BAD_DATA;
    *what = header.what;
    return B_OK;
}

}  // namespace

ssize_t BMessage::FlattenedSize() const
{
    // This sum must match what Flatten writes byte for byte. One int32 named "x" gives 20 + 11 + 1
    // + 4 + 4 = 40.
    size_t size = kHeaderSize;
    for (const Field& field : fData->fields) {
        size += kFieldOverhead + field.name.size();
        for (const std::string& item : field.items)
            size += 4 + item.size();
    }
    // The header holds the body size in 32 bits. The error is a negative value, which is why both
    // Flatten methods test for less than 0.
    if (size - kHeaderSize > 0xFFFFFFFFu)
        return B_NO_MEMORY;
    return ssize_t(size);
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
    if (buffer == nullptr)
        return B_BAD_VALUE;
    ssize_t needed = FlattenedSize();
    if (needed < 0)
        return status_t(needed);
    // A larger buffer is fine; one too small is refused before anything is written.
    if (size < needed)
        return B_BUFFER_OVERFLOW;
    char* out = buffer;
    memcpy(out, kMagic, 4);
    out += 4;
    Put16(out, kVersion);
    Put16(out, 0);
    Put32(out, what);
    Put32(out, uint32(fData->fields.size()));
    Put32(out, uint32(needed - ssize_t(kHeaderSize)));
    for (const Field& field : fData->fields) {
        Put32(out, field.type);
        *out++ = char(field.fixedSize ? kFixedSizeFlag : 0);
        Put16(out, uint16(field.name.size()));
        memcpy(out, field.name.data(), field.name.size());
        out += field.name.size();
        Put32(out, uint32(field.items.size()));
        for (const std::string& item : field.items) {
            Put32(out, uint32(item.size()));
            if constexpr (std::endian::native == std::endian::little) {
                memcpy(out, item.data(), item.size());
            } else {
                // Swaps a copy, since the message itself must keep its items in native order.
                std::string little = item;
                SwapLittleAndNative(little, field.type);
                memcpy(out, little.data(), little.size());
            }
            out += item.size();
        }
    }
    return B_OK;
}

status_t BMessage::Flatten(BDataIO* stream, ssize_t* size) const
{
    if (stream == nullptr)
        return B_BAD_VALUE;
    ssize_t needed = FlattenedSize();
    if (needed < 0)
        return status_t(needed);
    // The whole message is built in memory first, so the stream receives nothing if flattening
    // fails.
    std::string buffer(size_t(needed), '\0');
    status_t status = Flatten(buffer.data(), needed);
    if (status != B_OK)
        return status;
    size_t written = 0;
    status = stream->WriteExactly(buffer.data(), buffer.size(), &written);
    // Set even when the write failed, but left untouched by the earlier error returns.
    if (size != nullptr)
        *size = ssize_t(written);
    return status;
}

namespace {

// Replaces the message's content with the parse of `data`, or empties it on error.
status_t Adopt(BMessage* message, const char* data, size_t size)
{
    // Parsing goes into locals, so the old fields survive until the data has been read completely.
    uint32 what = 0;
    std::vector<Field> fields;
    status_t status = ParseMessage(data, size, 0, &what, &fields);
    BMessage::Data& target = BMessage::Private::Of(message);
    if (status != B_OK) {
        message->what = 0;
        target.fields.clear();
        return status;
    }
    message->what = what;
    target.fields = std::move(fields);
    return B_OK;
}

}  // namespace

status_t BMessage::Unflatten(const char* flatBuffer)
{
    if (flatBuffer == nullptr) {
        what = 0;
        fData->fields.clear();
        return B_BAD_VALUE;
    }
    // The caller vouches that the buffer holds the whole message the header announces.
    Header header;
    status_t status = ParseHeader(flatBuffer, &header);
    if (status != B_OK) {
        what = 0;
        fData->fields.clear();
        return status;
    }
    // The length comes from the header itself, so ParseMessage's size test always holds here; its
    // other checks keep reads within that length.
    return Adopt(this, flatBuffer, kHeaderSize + size_t(header.bodySize));
}

status_t BMessage::Unflatten(BDataIO* stream)
{
    // Each error path goes through this, so the message ends up empty whichever step failed.
    auto fail = [this](status_t status) {
        what = 0;
        fData->fields.clear();
        return status;
    };
    if (stream == nullptr)
        return fail(B_BAD_VALUE);
    std::string buffer(kHeaderSize, '\0');
    // Whatever error the stream gives, the caller sees B_BAD_DATA.
    if (stream->ReadExactly(buffer.data(), kHeaderSize) != B_OK)
        return fail(B_BAD_DATA);
    Header header;
    status_t status = ParseHeader(buffer.data(), &header);
    if (status != B_OK)
        return fail(status);
    // Grow only as far as the bytes that have actually arrived.
    size_t left = header.bodySize;
    // A body of 150000 bytes arrives as 65536, 65536 and 18928; an empty body skips the loop.
    // Nothing past the announced body is requested from the stream.
    while (left > 0) {
        size_t piece = std::min(left, kReadChunk);
        size_t start = buffer.size();
        buffer.resize(start + piece);
        // The address is taken anew for each piece because resize() may have moved the buffer.
        if (stream->ReadExactly(buffer.data() + start, piece) != B_OK)
            return fail(B_BAD_DATA);
        left -= piece;
    }
    return Adopt(this, buffer.data(), buffer.size());
}
