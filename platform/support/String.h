// BString: an owned, growable byte string with the classic editing and comparison calls.
#pragma once

#include <string>

#include <support/SupportDefs.h>

// Wraps a single std::string and presents it through int32 byte counts and offsets. Editing calls
// return a BString reference, so they can be chained, while searches return an offset that must be
// checked against B_ERROR before it is used as a position. Many calls come in pairs, one taking a
// BString and one a C string, so a literal need not become a temporary object first. Direct
// writing is the one two-step protocol: LockBuffer hands out the bytes and UnlockBuffer settles
// the length.
class BString {
public:
    BString();
    // Not explicit, so a C string converts silently wherever a const BString& is expected.
    BString(const char* string);
    BString(const BString& string);
    BString(const char* string, int32 maxLength);
    // Being noexcept lets std::vector move its strings when it grows; otherwise it would copy
    // them.
    BString(BString&& string) noexcept;
    ~BString();

    // Never NULL: an empty string is "".
    const char* String() const;
    // Bytes, not characters: "é" in UTF-8 is C3 A9, so its length is 2 while CountChars gives 1.
    int32 Length() const;
    // UTF-8 characters (bytes that do not continue a sequence).
    int32 CountChars() const;
    bool IsEmpty() const;

    BString& operator=(const BString& string);
    BString& operator=(BString&& string) noexcept;
    BString& operator=(const char* string);
    // An int variable assigned to a string also lands here and is narrowed to one byte.
    BString& operator=(char c);

    BString& SetTo(const char* string);
    BString& SetTo(const char* string, int32 maxLength);
    BString& SetTo(const BString& string);
    BString& SetTo(const BString& string, int32 maxLength);
    BString& SetTo(char c, int32 count);
    // Takes its argument by non-const reference, so unlike SetTo it may change the source; do not
    // rely on the old contents of from afterwards.
    BString& Adopt(BString& from);

    BString& CopyInto(BString& into, int32 fromOffset, int32 length) const;
    // No size is passed for into, so the caller must provide room for the bytes requested.
    void CopyInto(char* into, int32 fromOffset, int32 length) const;

    BString& operator+=(const BString& string);
    BString& operator+=(const char* string);
    BString& operator+=(char c);
    BString& Append(const BString& string);
    BString& Append(const char* string);
    BString& Append(const BString& string, int32 length);
    BString& Append(const char* string, int32 length);
    BString& Append(char c, int32 count);
    BString& Prepend(const char* string);
    BString& Prepend(const BString& string);
    BString& Prepend(const char* string, int32 length);
    BString& Prepend(char c, int32 count);
    // The number here is a position, whereas in the two-argument Append and Prepend it is a length
    // or a count.
    BString& Insert(const char* string, int32 position);
    BString& Insert(const char* string, int32 length, int32 position);
    BString& Insert(const BString& string, int32 position);
    // char and int32 convert to each other, so swapped arguments still compile.
    BString& Insert(char c, int32 count, int32 position);

    BString& Truncate(int32 newLength, bool lazy = true);
    BString& Remove(int32 from, int32 length);
    BString& RemoveFirst(const BString& string);
    BString& RemoveLast(const BString& string);
    BString& RemoveAll(const BString& string);
    BString& RemoveFirst(const char* string);
    BString& RemoveLast(const char* string);
    BString& RemoveAll(const char* string);
    BString& RemoveSet(const char* setOfCharsToRemove);

    // Comparisons are bytewise (strcmp order); I-forms ignore ASCII case.
    int Compare(const BString& string) const;
    int Compare(const char* string) const;
    int Compare(const BString& string, int32 length) const;
    int Compare(const char* string, int32 length) const;
    // Folding covers ASCII only, so "A" equals "a" but "É" and "é" stay different.
    int ICompare(const BString& string) const;
    int ICompare(const char* string) const;
    int ICompare(const BString& string, int32 length) const;
    int ICompare(const char* string, int32 length) const;

    bool operator<(const BString& string) const;
    bool operator<=(const BString& string) const;
    bool operator==(const BString& string) const;
    bool operator>=(const BString& string) const;
    bool operator>(const BString& string) const;
    bool operator!=(const BString& string) const;
    bool operator<(const char* string) const;
    bool operator<=(const char* string) const;
    bool operator==(const char* string) const;
    bool operator>=(const char* string) const;
    bool operator>(const char* string) const;
    bool operator!=(const char* string) const;

    // Searching: the byte offset of the match, or B_ERROR.
    int32 FindFirst(const BString& string) const;
    // A match at the very start gives 0, so the result cannot be tested as a truth value.
    int32 FindFirst(const char* string) const;
    int32 FindFirst(const BString& string, int32 fromOffset) const;
    int32 FindFirst(const char* string, int32 fromOffset) const;
    int32 FindFirst(char c) const;
    int32 FindFirst(char c, int32 fromOffset) const;
    int32 FindLast(const BString& string) const;
    int32 FindLast(const char* string) const;
    int32 FindLast(const BString& string, int32 beforeOffset) const;
    int32 FindLast(const char* string, int32 beforeOffset) const;
    int32 FindLast(char c) const;
    int32 FindLast(char c, int32 beforeOffset) const;
    int32 IFindFirst(const BString& string) const;
    int32 IFindFirst(const char* string) const;
    bool StartsWith(const char* string) const;
    bool EndsWith(const char* string) const;

    BString& ReplaceFirst(char replaceThis, char withThis);
    BString& ReplaceLast(char replaceThis, char withThis);
    BString& ReplaceAll(char replaceThis, char withThis, int32 fromOffset = 0);
    BString& ReplaceFirst(const char* replaceThis, const char* withThis);
    BString& ReplaceLast(const char* replaceThis, const char* withThis);
    BString& ReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset = 0);

    BString& ToLower();
    BString& ToUpper();
    BString& Capitalize();

    // Out-of-range indexes read as 0.
    char operator[](int32 index) const;
    // Both forms return the byte by value, so neither can be assigned through.
    char ByteAt(int32 index) const;

    // Direct writing: LockBuffer gives room for maxLength bytes plus the terminator;
    // UnlockBuffer(-1) takes the length from the terminator.
    char* LockBuffer(int32 maxLength);
    // With -1 the text ends at the first zero byte: after writing 'a', 0, 'b' the length would be
    // 1, so content with embedded zeros needs an explicit length.
    BString& UnlockBuffer(int32 length = -1);

    BString& operator<<(const char* string);
    BString& operator<<(const BString& string);
    BString& operator<<(char c);
    // Pointers other than char pointers convert to bool, so streaming one compiles and ends up
    // here.
    BString& operator<<(bool value);
    BString& operator<<(int value);
    BString& operator<<(unsigned int value);
    BString& operator<<(long value);
    BString& operator<<(unsigned long value);
    BString& operator<<(long long value);
    BString& operator<<(unsigned long long value);
    // Written with two decimals, as the classic kit does.
    BString& operator<<(float value);
    BString& operator<<(double value);

private:
    std::string fString;
};

// A member operator needs a BString on its left; these serve expressions such as "abc" < name.
bool operator<(const char* a, const BString& b);
bool operator<=(const char* a, const BString& b);
bool operator==(const char* a, const BString& b);
bool operator>(const char* a, const BString& b);
bool operator>=(const char* a, const BString& b);
bool operator!=(const char* a, const BString& b);

// Inside BString's own methods the member names hide these, so a call there needs the :: prefix.
int Compare(const BString& a, const BString& b);
int ICompare(const BString& a, const BString& b);
