// BMessage: typed fields, their order, flattening round trips and hostile flattened input.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <app/Message.h>
#include <app/Messenger.h>
#include <interface/Point.h>
#include <interface/Rect.h>
#include <storage/Entry.h>
#include <storage/Path.h>
#include <support/DataIO.h>
#include <support/String.h>

#include "support/TempHome.h"

namespace {

// Sizes the buffer from FlattenedSize, so Flatten has exactly the room it asks for and none to
// spare. The tests use the result as the reference bytes to compare, cut short or patch. A failed
// Flatten is recorded by EXPECT, yet the bytes are still returned.
std::string Flat(const BMessage& message)
{
    std::string bytes(size_t(message.FlattenedSize()), '\0');
    EXPECT_EQ(message.Flatten(bytes.data(), ssize_t(bytes.size())), B_OK);
    return bytes;
}

// Unflattens through a stream that holds exactly `bytes`.
status_t FromStream(BMessage& message, const std::string& bytes)
{
    // The stream ends where the bytes end, so a size field that promises more than is there runs
    // into the end of the stream instead of finding extra data.
    BMemoryIO stream(bytes.data(), bytes.size());
    return message.Unflatten(&stream);
}

// The state a message must be in after a failed Unflatten: no fields, and `what` back to 0. It
// means something only for a message that held both beforehand, which is why callers start from
// Prefilled.
void ExpectEmpty(const BMessage& message)
{
    EXPECT_EQ(message.what, 0u);
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_EQ(message.CountNames(B_ANY_TYPE), 0);
}

// A message that already holds something, so a failed read visibly empties it.
BMessage Prefilled()
{
    // Both the nonzero code and the field are needed: ExpectEmpty checks each of them, and a fresh
    // BMessage would pass even if the failed read had cleared nothing.
    BMessage message('full');
    message.AddInt32("left over", 1);
    return message;
}

// Overwrites four bytes in place, lowest byte first: 0xFFFFFFF0 is stored as F0 FF FF FF. The
// string is not grown, so `at + 4` must lie within it.
void Put32(std::string& bytes, size_t at, uint32 value)
{
    for (int i = 0; i < 4; i++)
        bytes[at + size_t(i)] = char(value >> (8 * i));
}

// Same low-byte-first order for two bytes: version 2 becomes 02 00. `at + 2` must lie within the
// string.
void Put16(std::string& bytes, size_t at, uint16 value)
{
    bytes[at] = char(value);
    bytes[at + 1] = char(value >> 8);
}

// Offsets in a one-field message: header, then type, flags, name length, name, count, item size.
constexpr size_t kHeader = 20;
// The field count and the body size are the last two 32-bit words of the 20-byte header. The body
// size counts what follows the header, hence the `b.size() - kHeader` in the cases below.
constexpr size_t kFieldCount = 12;
constexpr size_t kBodySize = 16;
constexpr size_t kFlags = kHeader + 4;
constexpr size_t kNameLength = kHeader + 5;

// Skips the type (4 bytes), the flags (1), the name length (2) and then the name itself. For the
// name "ab" that gives 20 + 7 + 2 = 29. It holds for the first field only.
size_t CountAt(size_t nameLength)
{
    return kHeader + 7 + nameLength;
}
// The item count takes four bytes, so for "ab" the item size is at 33 and the value itself starts
// at 37.
size_t ItemSizeAt(size_t nameLength)
{
    return CountAt(nameLength) + 4;
}

}  // namespace

// Builds one message with many field types, flattens it to a buffer and to a stream, reads both
// back and runs the same checks on each copy. The values are picked so that a loss shows:
// -6400000000 does not fit in 32 bits, -2.25e100 does not fit in a float, and 1.5 is exact in
// binary, so plain equality works.
TEST(Message, EveryFieldTypeSurvivesARoundTripThroughBufferAndStream)
{
    TempHome home;
    std::string file = home.Path() + "/target file";
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the ref is taken.
    std::ofstream(file) << "x";
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(file.c_str(), &ref), B_OK);

    BMessage inner('innr');
    inner.AddString("deep", "inside");
    int local = 0;
    BMessenger messenger = BMessenger::FromTokens(7, 9);
    // Starts with a zero byte and ends with 0xFF: code that took the data for a C string would see
    // it as empty.
    const char raw[] = {0, 1, 2, 3, char(0xFF)};

    BMessage message('ALL!');
    ASSERT_EQ(message.AddInt8("int8", -8), B_OK);
    ASSERT_EQ(message.AddInt16("int16", -1600), B_OK);
    ASSERT_EQ(message.AddInt32("int32", -320000), B_OK);
    // A second Add under the same name appends an item to the field, so both values are later read
    // back by index 0 and 1.
    ASSERT_EQ(message.AddInt32("int32", 2147483647), B_OK);
    ASSERT_EQ(message.AddInt64("int64", -6400000000LL), B_OK);
    ASSERT_EQ(message.AddBool("bool", true), B_OK);
    ASSERT_EQ(message.AddBool("bool", false), B_OK);
    ASSERT_EQ(message.AddFloat("float", 1.5f), B_OK);
    ASSERT_EQ(message.AddDouble("double", -2.25e100), B_OK);
    ASSERT_EQ(message.AddString("string", "héllo"), B_OK);
    // An empty string is still an item: it must come back as item 1, not vanish.
    ASSERT_EQ(message.AddString("string", BString("")), B_OK);
    ASSERT_EQ(message.AddRef("ref", &ref), B_OK);
    ASSERT_EQ(message.AddPoint("point", BPoint(3.5f, -4)), B_OK);
    ASSERT_EQ(message.AddRect("rect", BRect(1, 2, 30, 40)), B_OK);
    ASSERT_EQ(message.AddPointer("pointer", &local), B_OK);
    ASSERT_EQ(message.AddMessenger("messenger", messenger), B_OK);
    ASSERT_EQ(message.AddMessage("message", &inner), B_OK);
    ASSERT_EQ(message.AddData("raw", B_RAW_TYPE, raw, sizeof(raw), false), B_OK);

    std::string bytes = Flat(message);
    BMallocIO stream;
    ssize_t written = 0;
    ASSERT_EQ(message.Flatten(&stream, &written), B_OK);
    // The count reported by the stream overload must agree with FlattenedSize, and the next check
    // wants the same bytes as the buffer overload produced.
    EXPECT_EQ(written, message.FlattenedSize());
    EXPECT_EQ(std::string(static_cast<const char*>(stream.Buffer()), stream.BufferLength()), bytes);

    BMessage fromBuffer, fromStream;
    ASSERT_EQ(fromBuffer.Unflatten(bytes.data()), B_OK);
    // Flatten left the position at the end of what it wrote. Without going back to the start,
    // Unflatten would find nothing to read.
    stream.Seek(0, SEEK_SET);
    ASSERT_EQ(fromStream.Unflatten(&stream), B_OK);

    for (BMessage* copy : {&fromBuffer, &fromStream}) {
        SCOPED_TRACE(copy == &fromBuffer ? "buffer" : "stream");
        EXPECT_EQ(copy->what, uint32('ALL!'));
        int8 i8;
        int16 i16;
        int32 i32;
        int64 i64;
        bool b;
        float f;
        double d;
        EXPECT_EQ(copy->FindInt8("int8", &i8), B_OK);
        EXPECT_EQ(i8, -8);
        EXPECT_EQ(copy->FindInt16("int16", &i16), B_OK);
        EXPECT_EQ(i16, -1600);
        EXPECT_EQ(copy->FindInt32("int32", 0, &i32), B_OK);
        EXPECT_EQ(i32, -320000);
        EXPECT_EQ(copy->FindInt32("int32", 1, &i32), B_OK);
        EXPECT_EQ(i32, 2147483647);
        EXPECT_EQ(copy->FindInt64("int64", &i64), B_OK);
        EXPECT_EQ(i64, -6400000000LL);
        EXPECT_EQ(copy->FindBool("bool", 0, &b), B_OK);
        EXPECT_TRUE(b);
        EXPECT_EQ(copy->FindBool("bool", 1, &b), B_OK);
        EXPECT_FALSE(b);
        EXPECT_EQ(copy->FindFloat("float", &f), B_OK);
        EXPECT_EQ(f, 1.5f);
        EXPECT_EQ(copy->FindDouble("double", &d), B_OK);
        EXPECT_EQ(d, -2.25e100);
        const char* s;
        EXPECT_EQ(copy->FindString("string", &s), B_OK);
        EXPECT_STREQ(s, "héllo");
        // Starts non-empty so that the check below proves FindString really stored the empty
        // string.
        BString second("not empty");
        EXPECT_EQ(copy->FindString("string", 1, &second), B_OK);
        EXPECT_STREQ(second.String(), "");
        entry_ref back;
        EXPECT_EQ(copy->FindRef("ref", &back), B_OK);
        EXPECT_STREQ(BPath(&back).Path(), BPath(&ref).Path());
        BPoint point;
        BRect rect;
        EXPECT_EQ(copy->FindPoint("point", &point), B_OK);
        EXPECT_EQ(point.x, 3.5f);
        EXPECT_EQ(point.y, -4.0f);
        EXPECT_EQ(copy->FindRect("rect", &rect), B_OK);
        EXPECT_EQ(rect.left, 1);
        EXPECT_EQ(rect.top, 2);
        EXPECT_EQ(rect.right, 30);
        EXPECT_EQ(rect.bottom, 40);
        void* pointer;
        EXPECT_EQ(copy->FindPointer("pointer", &pointer), B_OK);
        // Only the address is compared. It still means something here because the message never
        // leaves this process.
        EXPECT_EQ(pointer, &local);
        BMessenger gotMessenger;
        EXPECT_EQ(copy->FindMessenger("messenger", &gotMessenger), B_OK);
        EXPECT_EQ(gotMessenger, messenger);
        BMessage gotInner;
        EXPECT_EQ(copy->FindMessage("message", &gotInner), B_OK);
        EXPECT_EQ(gotInner.what, uint32('innr'));
        EXPECT_EQ(gotInner.FindString("deep", &s), B_OK);
        EXPECT_STREQ(s, "inside");
        const void* data;
        ssize_t size;
        EXPECT_EQ(copy->FindData("raw", B_RAW_TYPE, &data, &size), B_OK);
        EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(size)),
            std::string(raw, sizeof(raw)));
        // Flattening the copy gives the same bytes: nothing was lost or reordered.
        EXPECT_EQ(Flat(*copy), bytes);
    }
}

TEST(Message, FieldsKeepTheOrderOfWriting)
{
    // The settings file's writer relies on this order.
    const char* names[] = {"icon_size", "exp_icon_size", "front_window", "derniers_raccourcis",
        "derniers_icones", "icon_number", "shortcut_0", "icon_0", "shortcut_1", "icon_1"};
    BMessage message;
    for (const char* name : names) {
        // Gives the fields mixed types, so that an order grouped by type would differ from the
        // order of adding. The prefix "icon_s" matches icon_size alone; icon_number needs its own
        // test because icon_0 and icon_1 must be strings.
        if (strncmp(name, "icon_s", 6) == 0 || strcmp(name, "exp_icon_size") == 0
            || strcmp(name, "icon_number") == 0)
            message.AddInt32(name, 1);
        else if (strcmp(name, "front_window") == 0)
            message.AddBool(name, true);
        else
            message.AddString(name, name);
    }
    BMessage copy;
    ASSERT_EQ(FromStream(copy, Flat(message)), B_OK);
    ASSERT_EQ(copy.CountNames(B_ANY_TYPE), 10);
    for (int32 i = 0; i < 10; i++) {
        char* name;
        type_code type;
        ASSERT_EQ(copy.GetInfo(B_ANY_TYPE, i, &name, &type), B_OK);
        EXPECT_STREQ(name, names[i]);
    }
    // With a type given, the index counts only the fields of that type. The first three fields are
    // two int32 and a bool, so string number 0 is the fourth field overall.
    char* firstString;
    ASSERT_EQ(copy.GetInfo(B_STRING_TYPE, 0, &firstString, nullptr), B_OK);
    EXPECT_STREQ(firstString, "derniers_raccourcis");
}

TEST(Message, LookupsReportWhatIsWrong)
{
    BMessage message;
    message.AddInt32("n", 1);
    message.AddInt32("n", 2);
    message.AddString("s", "x");

    // A marker that no stored item has. It must still be there after the four failed lookups,
    // which shows that a failure leaves the caller's variable alone.
    int32 value = -1;
    EXPECT_EQ(message.FindInt32("missing", &value), B_NAME_NOT_FOUND);
    // A name that exists with another type is told apart from a name that does not exist. "n"
    // holds two items, so index 2 is the first one past the end.
    EXPECT_EQ(message.FindInt32("s", &value), B_BAD_TYPE);
    EXPECT_EQ(message.FindInt32("n", 2, &value), B_BAD_INDEX);
    EXPECT_EQ(message.FindInt32("n", -1, &value), B_BAD_INDEX);
    EXPECT_EQ(value, -1);
    // A field has one type for all its items, so a string cannot be appended to the int32 field.
    EXPECT_EQ(message.AddString("n", "other type"), B_BAD_TYPE);
    EXPECT_EQ(message.AddString("s", nullptr), B_BAD_VALUE);
    EXPECT_TRUE(message.HasInt32("n", 1));
    EXPECT_FALSE(message.HasInt32("n", 2));
    EXPECT_FALSE(message.HasString("n"));

    type_code type;
    int32 count;
    bool fixed;
    EXPECT_EQ(message.GetInfo("n", &type, &count), B_OK);
    EXPECT_EQ(type, type_code(B_INT32_TYPE));
    EXPECT_EQ(count, 2);
    // The type of the third argument picks the overload: an int32 pointer asks for the item count,
    // a bool pointer whether the items have a fixed size.
    EXPECT_EQ(message.GetInfo("s", &type, &fixed), B_OK);
    EXPECT_FALSE(fixed);
    EXPECT_EQ(message.GetInfo("missing", &type, &count), B_NAME_NOT_FOUND);
    // The index counts fields, not items: "n" has two items but is a single int32 field, so index
    // 1 is out of range. When no field has the type at all, the error is B_BAD_TYPE instead.
    EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 1, nullptr, &type), B_BAD_INDEX);
    EXPECT_EQ(message.GetInfo(B_FLOAT_TYPE, 0, nullptr, &type), B_BAD_TYPE);
    EXPECT_EQ(message.CountNames(B_INT32_TYPE), 1);

    EXPECT_EQ(message.ReplaceInt32("n", 1, 20), B_OK);
    EXPECT_EQ(message.FindInt32("n", 1, &value), B_OK);
    EXPECT_EQ(value, 20);
    EXPECT_EQ(message.ReplaceInt32("n", 5, 0), B_BAD_INDEX);
    EXPECT_EQ(message.ReplaceString("n", "x"), B_BAD_TYPE);
    EXPECT_EQ(message.ReplaceInt32("missing", 0), B_NAME_NOT_FOUND);

    // Removing the last item of a field removes the field.
    EXPECT_EQ(message.RemoveData("n", 0), B_OK);
    // The first removal moved the remaining item down to index 0, so the same call removes it too.
    EXPECT_EQ(message.RemoveData("n", 0), B_OK);
    EXPECT_FALSE(message.HasInt32("n"));
    EXPECT_EQ(message.RemoveName("n"), B_NAME_NOT_FOUND);
    EXPECT_EQ(message.RemoveName("s"), B_OK);
    EXPECT_TRUE(message.IsEmpty());

    // MakeEmpty drops the fields but keeps `what`, unlike a failed Unflatten, which resets it to
    // 0.
    message.what = 'keep';
    message.AddBool("b", true);
    message.MakeEmpty();
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_EQ(message.what, uint32('keep'));
}

// Tries each length from 0 up to one byte short of the whole, so the cut falls in the header, in
// names, in sizes, in values and inside the nested message. Any error code will do, but the target
// must end up empty.
TEST(Message, UnflattenRejectsEveryTruncation)
{
    BMessage message('trnc');
    message.AddInt32("icon_size", 100);
    message.AddString("icon_0", "/boot/home/image.png");
    BMessage inner('in');
    inner.AddBool("b", true);
    message.AddMessage("nested", &inner);
    std::string bytes = Flat(message);
    for (size_t length = 0; length < bytes.size(); length++) {
        SCOPED_TRACE(length);
        BMessage copy = Prefilled();
        EXPECT_NE(FromStream(copy, bytes.substr(0, length)), B_OK);
        ExpectEmpty(copy);
    }
}

TEST(Message, UnflattenRejectsHostileBytes)
{
    BMessage one;
    // No zero byte in the value: read as a string, it has no terminator.
    one.AddInt32("ab", 0x01020305);
    // 41 bytes: the 20-byte header and a 21-byte body, made of 7 bytes before the name, "ab", the
    // count, the item size and the 4-byte value. Each case spoils its own copy of it.
    const std::string valid = Flat(one);
    // Must match the length of "ab" above, or the count and size cases would patch the wrong
    // bytes.
    const size_t nameLength = 2;

    // `what` labels a failure in the trace; `spoil` edits the bytes in place and may change their
    // length.
    struct Case {
        const char* what;
        std::function<void(std::string&)> spoil;
    };
    const std::vector<Case> cases = {
        {"bad magic", [](std::string& b) { b[0] = 'X'; }},
        {"future version", [](std::string& b) { Put16(b, 4, 2); }},
        {"reserved header bits", [](std::string& b) { Put16(b, 6, 1); }},
        {"body longer than the bytes", [](std::string& b) { Put32(b, kBodySize, 0xFFFFFFFF); }},
        {"body shorter than the fields", [](std::string& b) { Put32(b, kBodySize, 4); }},
        {"huge field count", [](std::string& b) { Put32(b, kFieldCount, 0xFFFFFFFF); }},
        {"one field too many", [](std::string& b) { Put32(b, kFieldCount, 2); }},
        {"no fields but bytes", [](std::string& b) { Put32(b, kFieldCount, 0); }},
        {"unknown field flags", [](std::string& b) { b[kFlags] = char(0x80); }},
        {"name past the end", [](std::string& b) { Put16(b, kNameLength, 0xFFFF); }},
        {"name with a NUL", [](std::string& b) { b[kHeader + 7] = '\0'; }},
        {"huge item count", [&](std::string& b) { Put32(b, CountAt(nameLength), 0x7FFFFFFF); }},
        {"zero items", [&](std::string& b) { Put32(b, CountAt(nameLength), 0); }},
        {"item past the end",
            [&](std::string& b) { Put32(b, ItemSizeAt(nameLength), 0xFFFFFFF0); }},
        {"int32 of 3 bytes",
            [&](std::string& b) {
                // The value is the last thing in the message, so dropping one byte makes it 3
                // long. The body size is then set to 20 to match, which leaves the item size as
                // the only thing wrong.
                Put32(b, ItemSizeAt(nameLength), 3);
                b.pop_back();
                Put32(b, kBodySize, uint32(b.size() - kHeader));
            }},
        {"type B_ANY_TYPE", [](std::string& b) { Put32(b, kHeader, B_ANY_TYPE); }},
        {"string without terminator", [](std::string& b) { Put32(b, kHeader, B_STRING_TYPE); }},
        {"trailing garbage",
            [](std::string& b) {
                b += "junk";
                // The body size is raised to cover the extra bytes. Otherwise they would merely
                // follow the message in the stream, which is allowed.
                Put32(b, kBodySize, uint32(b.size() - kHeader));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = valid;
        c.spoil(bytes);
        BMessage copy = Prefilled();
        EXPECT_NE(FromStream(copy, bytes), B_OK);
        ExpectEmpty(copy);
    }

    // Two fields of one name.
    BMessage twice;
    // Adding "aa" twice would give one field with two items, so the duplicate has to be made in
    // the bytes. Both names are two long, so renaming "bb" leaves the sizes and offsets correct.
    twice.AddInt32("aa", 1);
    twice.AddInt32("bb", 2);
    std::string bytes = Flat(twice);
    size_t second = bytes.find("bb");
    bytes[second] = bytes[second + 1] = 'a';
    BMessage copy = Prefilled();
    EXPECT_EQ(FromStream(copy, bytes), B_BAD_DATA);
    ExpectEmpty(copy);
}

TEST(Message, UnknownTypesAreKeptAsTheirBytes)
{
    BMessage message;
    // sizeof counts the terminating zero, so 7 bytes are stored and the result can be compared as
    // a C string below.
    const char data[] = "opaque";
    ASSERT_EQ(message.AddData("custom", 'WXYZ', data, sizeof(data)), B_OK);
    BMessage copy;
    ASSERT_EQ(FromStream(copy, Flat(message)), B_OK);
    const void* found;
    ssize_t size;
    ASSERT_EQ(copy.FindData("custom", 'WXYZ', &found, &size), B_OK);
    EXPECT_EQ(size, ssize_t(sizeof(data)));
    EXPECT_STREQ(static_cast<const char*>(found), "opaque");
}

TEST(Message, NestingBeyondTheLimitIsRejected)
{
    // Wraps a leaf in `depth` outer messages, one per turn, and returns the flattened whole. Flat
    // expects B_OK at both depths used here, so the limit is tested on the reading side.
    auto nested = [](int depth) {
        BMessage message('leaf');
        for (int i = 0; i < depth; i++) {
            BMessage outer('node');
            outer.AddMessage("child", &message);
            message = outer;
        }
        return Flat(message);
    };
    BMessage copy;
    // 30 levels must pass and 40 must fail. The exact limit between them is left open, so it can
    // move within that range without breaking this test.
    EXPECT_EQ(FromStream(copy, nested(30)), B_OK);
    copy = Prefilled();
    EXPECT_EQ(FromStream(copy, nested(40)), B_BAD_DATA);
    ExpectEmpty(copy);
}

namespace {

// Hands out one byte per Read, as a slow pipe would.
class TrickleIO : public BDataIO {
public:
    explicit TrickleIO(std::string bytes) : fBytes(std::move(bytes)) {}
    ssize_t Read(void* buffer, size_t size) override
    {
        // Returning 0 signals the end of the stream. It also keeps `fAt` from passing the size of
        // `fBytes`.
        if (fAt == fBytes.size() || size == 0)
            return 0;
        static_cast<char*>(buffer)[0] = fBytes[fAt++];
        // Fewer bytes than asked for is a valid result, not an error, so the reader has to keep
        // calling until it has enough.
        return 1;
    }
    ssize_t Write(const void*, size_t) override { return B_NOT_ALLOWED; }

private:
    std::string fBytes;
    // Index of the next byte to hand out; what lies before it has been consumed and cannot be read
    // again.
    size_t fAt = 0;
};

}  // namespace

TEST(Message, UnflattenReadsAMessageFromAStreamThatTrickles)
{
    BMessage message('slow');
    // Large enough that the reader has to gather the value over many short reads.
    std::string big(200000, 'z');
    message.AddString("big", big.c_str());
    message.AddInt32("after", 3);
    std::string bytes = Flat(message);
    // Bytes beyond the body size belong to whoever reads next, so Unflatten must succeed and leave
    // them unread.
    bytes += "next message";
    TrickleIO stream(bytes);
    BMessage copy;
    ASSERT_EQ(copy.Unflatten(&stream), B_OK);
    const char* s;
    ASSERT_EQ(copy.FindString("big", &s), B_OK);
    EXPECT_EQ(strlen(s), big.size());
    int32 after;
    EXPECT_EQ(copy.FindInt32("after", &after), B_OK);
    EXPECT_EQ(after, 3);
    // The stream is left just after the message.
    char rest[4];
    // ReadExactly repeats Read until it has all 4 bytes, which is needed as the stream gives one
    // at a time. Had Unflatten read too far, "next" would be partly gone.
    EXPECT_EQ(stream.ReadExactly(rest, 4), B_OK);
    EXPECT_EQ(std::string(rest, 4), "next");
}

TEST(Message, FlattenIntoATooSmallBufferFails)
{
    BMessage message;
    message.AddInt32("n", 1);
    // One byte short is the tightest case: Flatten must report the overflow instead of writing
    // past the end or returning a cut message as a success.
    std::string bytes(size_t(message.FlattenedSize() - 1), '\0');
    EXPECT_EQ(message.Flatten(bytes.data(), ssize_t(bytes.size())), B_BUFFER_OVERFLOW);
}
