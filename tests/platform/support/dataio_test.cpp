// The streams: a growing buffer, a fixed one, exact reads and writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <support/DataIO.h>

// Checks two in-memory streams, one that grows its own buffer and one confined to the caller's
// memory, along with the exact transfers that turn a short count into an error. Each expected
// position follows from the calls before it.
TEST(MallocIO, GrowsOnWritesAndSeeksInItsLength)
{
    BMallocIO io;
    // A block smaller than the first write makes the buffer grow past one block.
    io.SetBlockSize(3);
    EXPECT_EQ(io.Write("hello", 5), 5);
    EXPECT_EQ(io.Position(), 5);
    // Writing past the end fills the gap with zeros.
    EXPECT_EQ(io.WriteAt(8, "!", 1), 1);
    ASSERT_EQ(io.BufferLength(), 9u);
    EXPECT_EQ(std::string(static_cast<const char*>(io.Buffer()), 9),
        std::string("hello\0\0\0!", 9));

    // From length 9, four back is 5 and one on is 6; the refused seek leaves it there.
    EXPECT_EQ(io.Seek(-4, SEEK_END), 5);
    EXPECT_EQ(io.Seek(1, SEEK_CUR), 6);
    EXPECT_EQ(io.Seek(-100, SEEK_CUR), B_BAD_VALUE);
    EXPECT_EQ(io.Position(), 6);
    char buffer[16];
    EXPECT_EQ(io.ReadAt(1, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "ell");
    EXPECT_EQ(io.ReadAt(9, buffer, 3), 0);
    EXPECT_EQ(io.ReadAt(-1, buffer, 3), B_BAD_VALUE);

    off_t size;
    EXPECT_EQ(io.GetSize(&size), B_OK);
    EXPECT_EQ(size, 9);
    EXPECT_EQ(io.SetSize(2), B_OK);
    EXPECT_EQ(io.BufferLength(), 2u);
    EXPECT_EQ(io.SetSize(-1), B_BAD_VALUE);
}

TEST(MemoryIO, NeverGrowsAndRespectsReadOnly)
{
    char storage[4] = {};
    BMemoryIO io(storage, sizeof(storage));
    EXPECT_EQ(io.Write("abcdef", 6), 4);
    EXPECT_EQ(io.Write("x", 1), 0);
    EXPECT_EQ(std::string(storage, 4), "abcd");
    size_t written = 99;
    // Only two of the four bytes remain from here, so "xyz" is cut to "xy".
    io.Seek(2, SEEK_SET);
    EXPECT_EQ(io.WriteExactly("xyz", 3, &written), B_PARTIAL_WRITE);
    EXPECT_EQ(written, 2u);

    const char text[] = "read me";
    // The const pointer selects the read-only constructor.
    BMemoryIO reader(static_cast<const void*>(text), 7);
    EXPECT_EQ(reader.Write("no", 2), B_NOT_ALLOWED);
    char buffer[16];
    size_t got = 0;
    EXPECT_EQ(reader.ReadExactly(buffer, 4, &got), B_OK);
    EXPECT_EQ(std::string(buffer, 4), "read");
    // Four of seven bytes are consumed, so three remain.
    EXPECT_EQ(reader.ReadExactly(buffer, 10, &got), B_PARTIAL_READ);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(std::string(buffer, 3), " me");
}
