// A freedesktop ".desktop" launcher: its [Desktop Entry] keys and its Exec line as an argument vector.
#include "DesktopEntry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

namespace {

// Launchers are a few kilobytes; anything far larger is not one.
const off_t kMaxFileSize = 1 << 20;

// Strips blanks and tabs at both ends; text of nothing else becomes empty.
std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Undoes the escapes of a stored value. An unknown escape keeps its backslash, and so does a lone
// one at the end: `a\sb\q` becomes `a b\q`. List and ExecArguments rely on this to see the
// backslashes that are theirs.
std::string unescape(const std::string& raw)
{
    std::string text;
    for (size_t i = 0; i < raw.size(); i++) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            text += raw[i];
            continue;
        }
        switch (raw[++i]) {
            case 's':
                text += ' ';
                break;
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            case 'r':
                text += '\r';
                break;
            case '\\':
                text += '\\';
                break;
            default:
                text += '\\';
                text += raw[i];
                break;
        }
    }
    return text;
}

}  // namespace

// Loads the whole file and hands it to Parse. After a failure the path is the new one, but no
// values of an earlier file remain.
status_t DesktopEntry::Read(const std::string& path)
{
    fPath = path;
    fValues.clear();
    int fd;
    do {
        // Without O_NONBLOCK, opening a FIFO that has no writer would hang before fstat could turn
        // it down; O_NOCTTY keeps a terminal device from becoming the controlling one.
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return B_ENTRY_NOT_FOUND;
    struct stat st;
    std::string text;
    status_t status = B_OK;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        status = B_BAD_DATA;
    } else {
        char buffer[16384];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                status = B_IO_ERROR;
            if (got <= 0)
                break;
            text.append(buffer, size_t(got));
            // Checked again while reading, because the file can grow after fstat reported its
            // size.
            if (off_t(text.size()) > kMaxFileSize) {
                status = B_BAD_DATA;
                break;
            }
        }
    }
    close(fd);
    return status == B_OK ? Parse(text, path) : status;
}

status_t DesktopEntry::Parse(const std::string& text, const std::string& path)
{
    fPath = path;
    fValues.clear();
    std::istringstream lines(text);
    bool inGroup = false;
    bool sawGroup = false;
    std::string line;
    while (std::getline(lines, line)) {
        // getline removes only the newline, so files with CRLF endings leave this behind; trim
        // would not take it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Each header switches collecting on or off, so keys of other groups, such as desktop
            // actions, are passed over.
            inGroup = line == "[Desktop Entry]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        // Split at the first `=` only: `Exec=env A=B app` gives the value `env A=B app`.
        const size_t equals = line.find('=');
        if (!inGroup || equals == std::string::npos)
            continue;
        const std::string key = trim(line.substr(0, equals));
        // Localized keys such as `Name[de]` are left out. emplace keeps the first of repeated
        // keys. Values are stored with their escapes, because List must tell `\;` from a separator
        // before they are undone.
        if (key.find('[') == std::string::npos)
            fValues.emplace(key, trim(line.substr(equals + 1)));
    }
    // The group's header is enough; a group without keys still parses.
    return sawGroup ? B_OK : B_BAD_DATA;
}

// An absent key and an empty value look the same to the caller.
std::string DesktopEntry::Value(const char* key) const
{
    const auto found = fValues.find(key);
    return found == fValues.end() ? std::string() : unescape(found->second);
}

std::vector<std::string> DesktopEntry::List(const char* key) const
{
    std::vector<std::string> items;
    const auto found = fValues.find(key);
    if (found == fValues.end())
        return items;
    std::string item;
    const std::string& raw = found->second;
    for (size_t i = 0; i < raw.size(); i++) {
        // Resolved here, since unescape would leave the backslash in: `a\;b;c;` gives `a;b` and
        // `c`.
        if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == ';') {
            item += ';';
            i++;
        } else if (raw[i] == ';') {
            items.push_back(unescape(item));
            item.clear();
        } else {
            item += raw[i];
        }
    }
    // The last item needs no `;` after it, and a closing `;` adds no empty item. An empty item
    // between two separators is kept.
    if (!item.empty())
        items.push_back(unescape(item));
    return items;
}

// Splits the line in one pass, expanding field codes on the way, so blanks in a file name or title
// never split an argument. Value has already undone the file's own escapes; quoting is a second
// layer: `"\\$x"` in the file arrives as `"\$x"` and ends as `$x`. `*arguments` is written only on
// success.
status_t DesktopEntry::ExecArguments(const std::vector<std::string>& files,
    std::vector<std::string>* arguments) const
{
    const std::string line = Value("Exec");
    std::vector<std::string> result;
    std::string current;
    bool hasContent = false;  // the argument has text or quotes of its own, so it is kept if empty
    bool quoted = false;
    // Ends the current argument. A run of blanks adds nothing, while `""` adds an empty argument.
    auto finish = [&] {
        if (hasContent)
            result.push_back(current);
        current.clear();
        hasContent = false;
    };
    for (size_t i = 0; i < line.size(); i++) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < line.size()
                && std::string("\"`$\\").find(line[i + 1]) != std::string::npos) {
                current += line[++i];
            } else if (c == '%' && i + 1 < line.size() && line[i + 1] == '%') {
                // Quoting is undone before field codes: "%%" is '%' here too. Other codes are
                // not allowed inside quotes and stay as written.
                current += line[++i];
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t') {
            finish();
        } else if (c == '"') {
            quoted = true;
            hasContent = true;
        } else if (c == '%' && i + 1 < line.size()) {
            const char code = line[++i];
            // True when the code is a whole word by itself; `i` already stands on the code letter.
            // The codes that expand to several arguments work only then.
            const bool alone = current.empty() && !hasContent
                && (i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t');
            switch (code) {
                case '%':
                    current += '%';
                    hasContent = true;
                    break;
                case 'f':
                case 'u':
                    // Only the first file is used, joined to the text around it: `--open=%f` with
                    // `/a` gives `--open=/a`. With no files, a lone `%f` leaves no argument at
                    // all.
                    if (!files.empty()) {
                        current += files.front();
                        hasContent = true;
                    }
                    break;
                case 'F':
                case 'U':
                    // The files go straight into the result, one argument each. `current` stays
                    // empty, so the finish that follows adds nothing.
                    if (alone)
                        result.insert(result.end(), files.begin(), files.end());
                    break;
                case 'i':
                    if (alone && !Value("Icon").empty()) {
                        result.push_back("--icon");
                        result.push_back(Value("Icon"));
                    }
                    break;
                case 'c':
                    current += Value("Name");
                    // Set even if the name is empty, so a lone `%c` then still yields an empty
                    // argument.
                    hasContent = true;
                    break;
                case 'k':
                    current += fPath;
                    hasContent = true;
                    break;
                default:  // deprecated and unknown codes are dropped
                    break;
            }
        } else {
            current += c;
            hasContent = true;
        }
    }
    // A quote was never closed, so where the last argument ends is unknown.
    if (quoted)
        return B_BAD_VALUE;
    finish();
    // The first argument is the program to run, so it must exist and have text. An absent Exec key
    // ends here too.
    if (result.empty() || result.front().empty())
        return B_BAD_VALUE;
    *arguments = std::move(result);
    return B_OK;
}
