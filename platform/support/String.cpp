// BString on std::string: the classic calls clamp their offsets and lengths instead of failing.
#include <support/String.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// strnlen for a possibly negative limit (negative: no limit).
size_t BoundedLength(const char* string, int32 maxLength)
{
    // Zero must return here, since a limit of 0 means nothing while a negative one means the whole
    // string. A positive limit lets strnlen stop inside a buffer that has no terminator.
    if (string == nullptr || maxLength == 0)
        return 0;
    return maxLength < 0 ? strlen(string) : strnlen(string, size_t(maxLength));
}

// The C comparison functions promise just the sign of their result; this narrows it to -1, 0 or 1.
int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

}  // namespace

BString::BString() = default;
BString::BString(const char* string) : fString(string != nullptr ? string : "") {}
BString::BString(const BString& string) = default;
BString::BString(const char* string, int32 maxLength)
    : fString(string != nullptr ? string : "", BoundedLength(string, maxLength))
{
}
BString::BString(BString&& string) noexcept = default;
BString::~BString() = default;

// The pointer stays valid until the string is next modified or destroyed.
const char* BString::String() const
{
    return fString.c_str();
}
int32 BString::Length() const
{
    return int32(fString.size());
}
bool BString::IsEmpty() const
{
    return fString.empty();
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. The bytes C3
// A9 count as one character, though Length() gives 2. Malformed sequences are not detected.
int32 BString::CountChars() const
{
    int32 count = 0;
    for (unsigned char c : fString) {
        if ((c & 0xC0) != 0x80)
            count++;
    }
    return count;
}

BString& BString::operator=(const BString& string) = default;
BString& BString::operator=(BString&& string) noexcept = default;
BString& BString::operator=(const char* string)
{
    return SetTo(string);
}
BString& BString::operator=(char c)
{
    return SetTo(c, 1);
}

BString& BString::SetTo(const char* string)
{
    return SetTo(string, -1);
}

// A null string gives an empty result, and a negative limit takes everything up to the terminator.
BString& BString::SetTo(const char* string, int32 maxLength)
{
    fString.assign(string != nullptr ? string : "", BoundedLength(string, maxLength));
    return *this;
}

BString& BString::SetTo(const BString& string)
{
    fString = string.fString;
    return *this;
}

BString& BString::SetTo(const BString& string, int32 maxLength)
{
    return SetTo(string.String(), maxLength);
}

BString& BString::SetTo(char c, int32 count)
{
    fString.assign(size_t(std::max(count, 0)), c);
    return *this;
}

BString& BString::Adopt(BString& from)
{
    fString = std::move(from.fString);
    // A moved-from std::string has unspecified content, so the source is emptied explicitly.
    from.fString.clear();
    return *this;
}

BString& BString::CopyInto(BString& into, int32 fromOffset, int32 length) const
{
    if (&into != this) {
        // The offset is clamped first so that the remaining length is not negative, as clamp
        // requires. On 5 bytes, offset 3 and length 10 copy 2. A negative length copies nothing
        // here, unlike in SetTo and Append.
        fromOffset = std::clamp(fromOffset, 0, Length());
        length = std::clamp(length, 0, Length() - fromOffset);
        into.fString.assign(fString, size_t(fromOffset), size_t(length));
    }
    return into;
}

// Writes no terminator: the caller adds one if needed and provides room for the clamped length.
void BString::CopyInto(char* into, int32 fromOffset, int32 length) const
{
    if (into == nullptr)
        return;
    fromOffset = std::clamp(fromOffset, 0, Length());
    length = std::clamp(length, 0, Length() - fromOffset);
    memcpy(into, fString.data() + fromOffset, size_t(length));
}

BString& BString::operator+=(const BString& string)
{
    return Append(string);
}
BString& BString::operator+=(const char* string)
{
    return Append(string);
}
BString& BString::operator+=(char c)
{
    return Append(c, 1);
}
BString& BString::Append(const BString& string)
{
    fString += string.fString;
    return *this;
}
BString& BString::Append(const char* string)
{
    return Append(string, -1);
}
BString& BString::Append(const BString& string, int32 length)
{
    return Append(string.String(), length);
}

// Null appends nothing; a negative length appends the whole string.
BString& BString::Append(const char* string, int32 length)
{
    if (string != nullptr)
        fString.append(string, BoundedLength(string, length));
    return *this;
}

BString& BString::Append(char c, int32 count)
{
    fString.append(size_t(std::max(count, 0)), c);
    return *this;
}

BString& BString::Prepend(const char* string)
{
    return Insert(string, 0);
}
BString& BString::Prepend(const BString& string)
{
    return Insert(string, 0);
}
BString& BString::Prepend(const char* string, int32 length)
{
    return Insert(string, length, 0);
}
BString& BString::Prepend(char c, int32 count)
{
    return Insert(c, count, 0);
}
BString& BString::Insert(const char* string, int32 position)
{
    return Insert(string, -1, position);
}
BString& BString::Insert(const BString& string, int32 position)
{
    return Insert(BString(string).String(), -1, position);
}

BString& BString::Insert(const char* string, int32 length, int32 position)
{
    if (string == nullptr)
        return *this;
    // A separate copy, so the source may point into this very string, whose bytes the insertion
    // shifts.
    std::string piece(string, BoundedLength(string, length));
    fString.insert(size_t(std::clamp(position, 0, Length())), piece);
    return *this;
}

// An out-of-range position is clamped to the nearest end, and a negative count inserts nothing.
BString& BString::Insert(char c, int32 count, int32 position)
{
    fString.insert(size_t(std::clamp(position, 0, Length())), size_t(std::max(count, 0)), c);
    return *this;
}

// Can shorten but not extend: a length at or above the current one changes nothing, and a negative
// one empties the string.
BString& BString::Truncate(int32 newLength, bool lazy)
{
    if (newLength >= 0 && newLength < Length())
        fString.resize(size_t(newLength));
    else if (newLength < 0)
        fString.clear();
    return *this;
}

BString& BString::Remove(int32 from, int32 length)
{
    // A bad start is ignored rather than clamped as in Insert; an overlong length is trimmed to
    // the tail.
    if (from < 0 || from >= Length() || length <= 0)
        return *this;
    fString.erase(size_t(from), size_t(std::min(length, Length() - from)));
    return *this;
}

BString& BString::RemoveFirst(const BString& string)
{
    return RemoveFirst(string.String());
}
BString& BString::RemoveLast(const BString& string)
{
    return RemoveLast(string.String());
}
BString& BString::RemoveAll(const BString& string)
{
    // Works from a copy because ReplaceAll rereads its pattern after every edit; passing this
    // string itself would otherwise change the pattern midway.
    return RemoveAll(BString(string).String());
}

BString& BString::RemoveFirst(const char* string)
{
    int32 at = FindFirst(string);
    // This test covers null as well: the search returns a negative error for it, so strlen is not
    // reached.
    if (at >= 0)
        fString.erase(size_t(at), strlen(string));
    return *this;
}

BString& BString::RemoveLast(const char* string)
{
    int32 at = FindLast(string);
    if (at >= 0)
        fString.erase(size_t(at), strlen(string));
    return *this;
}

// Replacing with an empty string deletes each match. Null and empty patterns leave the text
// untouched, as ReplaceAll rejects them.
BString& BString::RemoveAll(const char* string)
{
    return ReplaceAll(string, "");
}

BString& BString::RemoveSet(const char* setOfCharsToRemove)
{
    if (setOfCharsToRemove == nullptr)
        return *this;
    // The set is copied first, so it may point into the string being filtered.
    std::string set(setOfCharsToRemove);
    std::erase_if(fString, [&](char c) { return set.find(c) != std::string::npos; });
    return *this;
}

// Compares bytes up to the first NUL in either string and ignores the locale's collation.
int BString::Compare(const BString& string) const
{
    return Sign(strcmp(String(), string.String()));
}
int BString::Compare(const char* string) const
{
    return Sign(strcmp(String(), string != nullptr ? string : ""));
}
int BString::Compare(const BString& string, int32 length) const
{
    return Compare(string.String(), length);
}

// A length of zero or less compares nothing and yields 0, so here a negative length does not mean
// "no limit". Null counts as an empty string.
int BString::Compare(const char* string, int32 length) const
{
    return length <= 0 ? 0
                       : Sign(strncmp(String(), string != nullptr ? string : "", size_t(length)));
}

int BString::ICompare(const BString& string) const
{
    return ICompare(string.String());
}
// Case folding is that of strcasecmp, byte by byte under the current locale.
int BString::ICompare(const char* string) const
{
    return Sign(strcasecmp(String(), string != nullptr ? string : ""));
}
int BString::ICompare(const BString& string, int32 length) const
{
    return ICompare(string.String(), length);
}

int BString::ICompare(const char* string, int32 length) const
{
    return length <= 0
        ? 0
        : Sign(strncasecmp(String(), string != nullptr ? string : "", size_t(length)));
}

bool BString::operator<(const BString& string) const
{
    return Compare(string) < 0;
}
bool BString::operator<=(const BString& string) const
{
    return Compare(string) <= 0;
}
// Compares the full stored contents, including bytes after an embedded NUL, whereas Compare() and
// the ordering operators stop at the first NUL.
bool BString::operator==(const BString& string) const
{
    return fString == string.fString;
}
bool BString::operator>=(const BString& string) const
{
    return Compare(string) >= 0;
}
bool BString::operator>(const BString& string) const
{
    return Compare(string) > 0;
}
bool BString::operator!=(const BString& string) const
{
    return fString != string.fString;
}
bool BString::operator<(const char* string) const
{
    return Compare(string) < 0;
}
bool BString::operator<=(const char* string) const
{
    return Compare(string) <= 0;
}
bool BString::operator==(const char* string) const
{
    return Compare(string) == 0;
}
bool BString::operator>=(const char* string) const
{
    return Compare(string) >= 0;
}
bool BString::operator>(const char* string) const
{
    return Compare(string) > 0;
}
bool BString::operator!=(const char* string) const
{
    return Compare(string) != 0;
}

int32 BString::FindFirst(const BString& string) const
{
    return FindFirst(string.String(), 0);
}
int32 BString::FindFirst(const char* string) const
{
    return FindFirst(string, 0);
}
int32 BString::FindFirst(const BString& string, int32 fromOffset) const
{
    return FindFirst(string.String(), fromOffset);
}

int32 BString::FindFirst(const char* string, int32 fromOffset) const
{
    // An offset outside the string is an error, not clamped. One equal to Length() is allowed, and
    // an empty pattern matches there.
    if (string == nullptr || fromOffset < 0 || fromOffset > Length())
        return B_ERROR;
    size_t at = fString.find(string, size_t(fromOffset));
    return at == std::string::npos ? B_ERROR : int32(at);
}

int32 BString::FindFirst(char c) const
{
    return FindFirst(c, 0);
}

int32 BString::FindFirst(char c, int32 fromOffset) const
{
    if (fromOffset < 0 || fromOffset > Length())
        return B_ERROR;
    size_t at = fString.find(c, size_t(fromOffset));
    return at == std::string::npos ? B_ERROR : int32(at);
}

int32 BString::FindLast(const BString& string) const
{
    return FindLast(string.String(), Length());
}
int32 BString::FindLast(const char* string) const
{
    return FindLast(string, Length());
}
int32 BString::FindLast(const BString& string, int32 beforeOffset) const
{
    return FindLast(string.String(), beforeOffset);
}

// Finds the last match that ends at or before beforeOffset. In "abcabc", searching "abc" before 6
// gives 3; before 5 the latest allowed start is 5 - 3 = 2, so the result is 0.
int32 BString::FindLast(const char* string, int32 beforeOffset) const
{
    if (string == nullptr || beforeOffset < 0)
        return B_ERROR;
    size_t needle = strlen(string);
    size_t limit = size_t(std::min(beforeOffset, Length()));
    // Both values are unsigned, so without this test the subtraction below would wrap to a huge
    // start.
    if (needle > limit)
        return B_ERROR;
    size_t at = fString.rfind(string, limit - needle);
    return at == std::string::npos ? B_ERROR : int32(at);
}

int32 BString::FindLast(char c) const
{
    return FindLast(c, Length());
}

int32 BString::FindLast(char c, int32 beforeOffset) const
{
    if (beforeOffset <= 0 || fString.empty())
        return B_ERROR;
    // rfind includes its start index, while beforeOffset is exclusive, hence the minus one: in
    // "abca", 'a' before 3 is found at 0. The guard above keeps the subtraction from going below
    // zero.
    size_t at = fString.rfind(c, size_t(std::min(beforeOffset, Length()) - 1));
    return at == std::string::npos ? B_ERROR : int32(at);
}

int32 BString::IFindFirst(const BString& string) const
{
    return IFindFirst(string.String());
}

int32 BString::IFindFirst(const char* string) const
{
    if (string == nullptr)
        return B_ERROR;
    const char* found = strcasestr(String(), string);
    // The match is a pointer into this string's own buffer, so the difference is the byte offset.
    return found == nullptr ? B_ERROR : int32(found - String());
}

// An empty prefix matches any string, while null matches none.
bool BString::StartsWith(const char* string) const
{
    return string != nullptr && fString.starts_with(string);
}

bool BString::EndsWith(const char* string) const
{
    return string != nullptr && fString.ends_with(string);
}

BString& BString::ReplaceFirst(char replaceThis, char withThis)
{
    size_t at = fString.find(replaceThis);
    if (at != std::string::npos)
        fString[at] = withThis;
    return *this;
}

BString& BString::ReplaceLast(char replaceThis, char withThis)
{
    size_t at = fString.rfind(replaceThis);
    if (at != std::string::npos)
        fString[at] = withThis;
    return *this;
}

// Scans from the clamped offset, so a negative one covers the whole string and one past the end
// changes nothing.
BString& BString::ReplaceAll(char replaceThis, char withThis, int32 fromOffset)
{
    for (size_t i = size_t(std::clamp(fromOffset, 0, Length())); i < fString.size(); i++) {
        if (fString[i] == replaceThis)
            fString[i] = withThis;
    }
    return *this;
}

BString& BString::ReplaceFirst(const char* replaceThis, const char* withThis)
{
    // An empty pattern would match at offset 0 and turn the replacement into an insertion. A null
    // replacement means no change; pass an empty string to delete the match.
    if (replaceThis == nullptr || *replaceThis == '\0' || withThis == nullptr)
        return *this;
    size_t at = fString.find(replaceThis);
    if (at != std::string::npos)
        fString.replace(at, strlen(replaceThis), withThis);
    return *this;
}

BString& BString::ReplaceLast(const char* replaceThis, const char* withThis)
{
    if (replaceThis == nullptr || *replaceThis == '\0' || withThis == nullptr)
        return *this;
    size_t at = fString.rfind(replaceThis);
    if (at != std::string::npos)
        fString.replace(at, strlen(replaceThis), withThis);
    return *this;
}

// Replaces matches from left to right without overlap. Both arguments must stay unchanged during
// the loop, so they must not point into this string.
BString& BString::ReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset)
{
    if (replaceThis == nullptr || *replaceThis == '\0' || withThis == nullptr)
        return *this;
    const size_t oldLength = strlen(replaceThis);
    const size_t newLength = strlen(withThis);
    size_t at = size_t(std::clamp(fromOffset, 0, Length()));
    while ((at = fString.find(replaceThis, at)) != std::string::npos) {
        fString.replace(at, oldLength, withThis);
        // Steps over the inserted text so that it is not searched again. Replacing "a" with "ab"
        // in "aa" gives "aba", then "abab", and stops; without the step it would go on forever.
        at += newLength;
    }
    return *this;
}

// Maps single bytes, so multi-byte UTF-8 characters are not converted as units. The cast matters
// because tolower is undefined for negative char values other than EOF.
BString& BString::ToLower()
{
    for (char& c : fString)
        c = char(tolower(static_cast<unsigned char>(c)));
    return *this;
}

BString& BString::ToUpper()
{
    for (char& c : fString)
        c = char(toupper(static_cast<unsigned char>(c)));
    return *this;
}

// Lowers everything before raising the first byte: "hELLO wORLD" becomes "Hello world".
BString& BString::Capitalize()
{
    ToLower();
    if (!fString.empty())
        fString[0] = char(toupper(static_cast<unsigned char>(fString[0])));
    return *this;
}

char BString::operator[](int32 index) const
{
    return ByteAt(index);
}

// Returns 0 for an index out of range, which cannot be told from a stored NUL byte.
char BString::ByteAt(int32 index) const
{
    return index < 0 || index >= Length() ? 0 : fString[size_t(index)];
}

// Gives direct access to at least maxLength bytes; a smaller request does not shrink the string.
// Added bytes are zero and count in Length() until UnlockBuffer() sets the real size. Changing the
// string in between can invalidate the pointer.
char* BString::LockBuffer(int32 maxLength)
{
    if (maxLength > Length())
        fString.resize(size_t(maxLength));
    return fString.data();
}

// A negative length means "up to the first NUL", with the search bounded by the buffer. After
// LockBuffer(100) on an empty string and writing "abc", passing -1 leaves 3 bytes. A longer length
// is capped, so this call cannot grow the string.
BString& BString::UnlockBuffer(int32 length)
{
    if (length < 0)
        length = int32(strnlen(fString.data(), fString.size()));
    fString.resize(size_t(std::min(length, Length())));
    return *this;
}

namespace {

template <typename... Args>
void AppendFormatted(std::string& to, const char* format, Args... args)
{
    char buffer[64];
    int n = snprintf(buffer, sizeof(buffer), format, args...);
    // snprintf returns the length it wanted, which a large double under "%.2f" can push past the
    // buffer. The cap of 63 keeps the append within the bytes written; a negative result appends
    // nothing.
    if (n > 0)
        to.append(buffer, size_t(std::min<int>(n, sizeof(buffer) - 1)));
}

}  // namespace

BString& BString::operator<<(const char* string)
{
    return Append(string);
}
BString& BString::operator<<(const BString& string)
{
    return Append(string);
}
BString& BString::operator<<(char c)
{
    return Append(c, 1);
}
// Appends the word, not a digit.
BString& BString::operator<<(bool value)
{
    return Append(value ? "true" : "false");
}
BString& BString::operator<<(int value)
{
    AppendFormatted(fString, "%d", value);
    return *this;
}
BString& BString::operator<<(unsigned int value)
{
    AppendFormatted(fString, "%u", value);
    return *this;
}
BString& BString::operator<<(long value)
{
    AppendFormatted(fString, "%ld", value);
    return *this;
}
BString& BString::operator<<(unsigned long value)
{
    AppendFormatted(fString, "%lu", value);
    return *this;
}
BString& BString::operator<<(long long value)
{
    AppendFormatted(fString, "%lld", value);
    return *this;
}
BString& BString::operator<<(unsigned long long value)
{
    AppendFormatted(fString, "%llu", value);
    return *this;
}
// Fixed at two decimals, rounded by snprintf: 3.14159 appends "3.14".
BString& BString::operator<<(float value)
{
    AppendFormatted(fString, "%.2f", double(value));
    return *this;
}
BString& BString::operator<<(double value)
{
    AppendFormatted(fString, "%.2f", value);
    return *this;
}

// The operands are swapped in the call, so the test is mirrored: a sorts before b exactly when b
// compares greater than a. The other ordering operators below follow the same pattern.
bool operator<(const char* a, const BString& b)
{
    return b.Compare(a) > 0;
}
bool operator<=(const char* a, const BString& b)
{
    return b.Compare(a) >= 0;
}
bool operator==(const char* a, const BString& b)
{
    return b.Compare(a) == 0;
}
bool operator>(const char* a, const BString& b)
{
    return b.Compare(a) < 0;
}
bool operator>=(const char* a, const BString& b)
{
    return b.Compare(a) <= 0;
}
bool operator!=(const char* a, const BString& b)
{
    return b.Compare(a) != 0;
}

// Keeps the operand order, so a negative result means that a sorts first.
int Compare(const BString& a, const BString& b)
{
    return a.Compare(b);
}
int ICompare(const BString& a, const BString& b)
{
    return a.ICompare(b);
}
