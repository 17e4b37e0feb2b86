// Fuzzes the launcher reader: any text parses or fails cleanly, and an Exec line that gives an
// argument vector gives the same vector again once each argument is quoted back into a line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <storage/DesktopEntry.h>

namespace {

// `arguments` written as an Exec value: each argument quoted (", `, $ and \ escaped inside the
// quotes, % doubled), then the string escapes of a value (\\, \n, \t, \r).
std::string ExecLine(const std::vector<std::string>& arguments)
{
    std::string quoted;
    for (const std::string& argument : arguments) {
        if (!quoted.empty())
            quoted += ' ';
        quoted += '"';
        for (const char c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted += '\\';
            quoted += c == '%' ? "%%" : std::string(1, c);
        }
        quoted += '"';
    }
    std::string line;
    for (const char c : quoted) {
        switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\t':
                line += "\\t";
                break;
            case '\r':
                line += "\\r";
                break;
            default:
                line += c;
                break;
        }
    }
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    DesktopEntry entry;
    if (entry.Parse(text, "/tmp/fuzz entry.desktop") != B_OK)
        return 0;
    for (const char* key : {"Type", "Name", "Exec", "URL", "Path", "TryExec", "Hidden", "Terminal",
             "Icon", "Categories", "Keywords"}) {
        entry.Value(key);
        entry.List(key);
    }
    std::vector<std::string> arguments;
    if (entry.ExecArguments({"/tmp/a file", "/tmp/b"}, &arguments) != B_OK)
        return 0;
    if (arguments.empty() || arguments.front().empty())
        abort();
    // Other bytes than these end a line or are taken apart by it; a NUL ends nothing.
    DesktopEntry again;
    if (again.Parse("[Desktop Entry]\nExec=" + ExecLine(arguments) + "\n", "/tmp/again") != B_OK)
        abort();
    std::vector<std::string> reread;
    if (again.ExecArguments({}, &reread) != B_OK || reread != arguments)
        abort();
    return 0;
}
