// BMessage::PrintToStream: every field as name, type and value, nested messages indented.
#include <app/Message.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include <app/MessagePrivate.h>

namespace {

// Writes a BMessage to standard output as readable text. PrintToStream starts PrintMessage, which
// walks the fields in order and hands each item's raw bytes to PrintItem; a nested message is
// unflattened there and goes back into PrintMessage with a deeper indent. The type code stored
// with the field decides how the bytes are read, so TypeName and PrintItem have to know the same
// types. Neither a value nor a closing brace ends its line: that is left to the caller.
std::string FourChar(uint32 code)
{
    std::string text;
    // The highest byte comes first, so 0x41424300 gives "ABC.", its zero byte shown as a dot.
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char((code >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '.';
    }
    return text;
}

// A type without a case here is labelled "data", which matches the hex dump PrintItem falls back
// to; a new type needs a case in both switches.
const char* TypeName(type_code type)
{
    switch (type) {
        case B_INT8_TYPE:
            return "int8";
        case B_UINT8_TYPE:
            return "uint8";
        case B_INT16_TYPE:
            return "int16";
        case B_UINT16_TYPE:
            return "uint16";
        case B_INT32_TYPE:
            return "int32";
        case B_UINT32_TYPE:
            return "uint32";
        case B_INT64_TYPE:
            return "int64";
        case B_UINT64_TYPE:
            return "uint64";
        case B_BOOL_TYPE:
            return "bool";
        case B_FLOAT_TYPE:
            return "float";
        case B_DOUBLE_TYPE:
            return "double";
        case B_STRING_TYPE:
            return "string";
        case B_REF_TYPE:
            return "entry_ref";
        case B_POINT_TYPE:
            return "point";
        case B_RECT_TYPE:
            return "rect";
        case B_POINTER_TYPE:
            return "pointer";
        case B_MESSENGER_TYPE:
            return "messenger";
        case B_MESSAGE_TYPE:
            return "message";
        default:
            return "data";
    }
}

// Copies the value out, since the string's bytes need not be aligned for T. The item must hold at
// least sizeof(T) bytes and T must be trivially copyable.
template <typename T>
T As(const std::string& item)
{
    T value;
    memcpy(&value, item.data(), sizeof(T));
    return value;
}

void PrintMessage(const BMessage& message, FILE* out, int indent);

void PrintItem(type_code type, const std::string& item, FILE* out, int indent)
{
    switch (type) {
        case B_INT8_TYPE:
            fprintf(out, "%d", As<int8>(item));
            return;
        case B_UINT8_TYPE:
            fprintf(out, "%u", As<uint8>(item));
            return;
        case B_INT16_TYPE:
            fprintf(out, "%d", As<int16>(item));
            return;
        case B_UINT16_TYPE:
            fprintf(out, "%u", As<uint16>(item));
            return;
        case B_INT32_TYPE:
            fprintf(out, "%" PRId32, As<int32>(item));
            return;
        case B_UINT32_TYPE:
            fprintf(out, "%" PRIu32, As<uint32>(item));
            return;
        case B_INT64_TYPE:
            fprintf(out, "%" PRId64, As<int64>(item));
            return;
        case B_UINT64_TYPE:
            fprintf(out, "%" PRIu64, As<uint64>(item));
            return;
        case B_BOOL_TYPE:
            fprintf(out, "%s", item[0] != 0 ? "true" : "false");
            return;
        case B_FLOAT_TYPE:
            fprintf(out, "%g", double(As<float>(item)));
            return;
        case B_DOUBLE_TYPE:
            fprintf(out, "%g", As<double>(item));
            return;
        case B_STRING_TYPE:
        case B_REF_TYPE:
            // Printing stops at the first zero byte, so the terminator stored with the item does
            // not show.
            fprintf(out, "\"%s\"", item.c_str());
            return;
        case B_POINT_TYPE: {
            auto p = As<std::array<float, 2>>(item);
            fprintf(out, "(%g, %g)", double(p[0]), double(p[1]));
            return;
        }
        case B_RECT_TYPE: {
            auto r = As<std::array<float, 4>>(item);
            fprintf(out, "(%g, %g, %g, %g)", double(r[0]), double(r[1]), double(r[2]),
                double(r[3]));
            return;
        }
        case B_POINTER_TYPE:
            fprintf(out, "0x%" PRIx64, As<uint64>(item));
            return;
        case B_MESSENGER_TYPE: {
            auto tokens = As<std::array<int32, 2>>(item);
            fprintf(out, "looper %" PRId32 ", handler %" PRId32, tokens[0], tokens[1]);
            return;
        }
        case B_MESSAGE_TYPE: {
            BMessage inner;
            // The indent already includes the 4 added by PrintMessage: for a top-level field the
            // inner fields start at column 8 and the inner closing brace at column 4, under the
            // field's name.
            if (inner.Unflatten(item.data()) == B_OK)
                PrintMessage(inner, out, indent);
            else
                fprintf(out, "(unreadable message)");
            return;
        }
        default:
            fprintf(out, "%zu bytes:", item.size());
            // Without the uint8 cast a byte of 0xff could be sign-extended and print as ffffffff.
            // A 40-byte item shows 32 bytes and then the dots, one of exactly 32 bytes shows no
            // dots.
            for (size_t i = 0; i < item.size() && i < 32; i++)
                fprintf(out, " %02x", uint8(item[i]));
            if (item.size() > 32)
                fprintf(out, " ...");
            return;
    }
}

void PrintMessage(const BMessage& message, FILE* out, int indent)
{
    // The hex form keeps what FourChar loses, as different unprintable bytes all become the same
    // dot.
    fprintf(out, "BMessage('%s' 0x%08" PRIx32 ") {\n", FourChar(message.what).c_str(),
        message.what);
    for (const auto& field : BMessage::Private::Of(&message).fields) {
        // A field without items prints nothing, and the index appears only when there are several.
        for (size_t i = 0; i < field.items.size(); i++) {
            fprintf(out, "%*s%s", indent + 4, "", field.name.c_str());
            if (field.items.size() > 1)
                fprintf(out, "[%zu]", i);
            fprintf(out, " (%s '%s') = ", TypeName(field.type), FourChar(field.type).c_str());
            PrintItem(field.type, field.items[i], out, indent + 4);
            fprintf(out, "\n");
        }
    }
    fprintf(out, "%*s}", indent, "");
}

}  // namespace

void BMessage::PrintToStream() const
{
    PrintMessage(*this, stdout, 0);
    fprintf(stdout, "\n");
}
