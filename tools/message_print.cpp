// Prints a flattened message file field by field (name, type, value): by default the dock's
// settings file, ~/.config/Vovureru/sysinit.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <app/Message.h>
#include <storage/File.h>
#include <support/DataIO.h>

namespace {

std::string DefaultPath()
{
    const char* config = getenv("XDG_CONFIG_HOME");
    std::string base = config != nullptr && config[0] == '/'
        ? config
        : std::string(getenv("HOME") != nullptr ? getenv("HOME") : "") + "/.config";
    return base + "/Vovureru/sysinit";
}

// Message files the dock writes are kilobytes; a larger (or sparse) file is not read whole.
const size_t kMaxBytes = size_t(64) << 20;

// Reads a regular file (a FIFO or a device is refused without blocking on it).
status_t ReadFile(const std::string& path, std::string* bytes)
{
    BFile file(path.c_str(), B_READ_ONLY);
    if (file.InitCheck() != B_OK)
        return file.InitCheck();
    char buffer[65536];
    ssize_t n;
    while ((n = file.Read(buffer, sizeof(buffer))) > 0) {
        bytes->append(buffer, size_t(n));
        if (bytes->size() > kMaxBytes)
            return B_BAD_DATA;
    }
    return n < 0 ? status_t(n) : B_OK;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0))) {
        fprintf(stderr, "usage: %s [FILE]\nPrints a flattened message (default: %s).\n", argv[0],
            DefaultPath().c_str());
        return 2;
    }
    std::string path = argc == 2 ? argv[1] : DefaultPath();
    std::string bytes;
    const status_t read = ReadFile(path, &bytes);
    if (read != B_OK) {
        fprintf(stderr, "%s: cannot read %s: %s\n", argv[0], path.c_str(),
            read == B_BAD_TYPE              ? "not a regular file"
                : read == B_BAD_DATA        ? "larger than any message file"
                : read == B_ENTRY_NOT_FOUND ? "no such file"
                                            : "read error");
        return 1;
    }
    BMemoryIO stream(bytes.data(), bytes.size());
    BMessage message;
    status_t status = message.Unflatten(&stream);
    if (status != B_OK) {
        fprintf(stderr, "%s: %s is not a flattened message (error %d)\n", argv[0], path.c_str(),
            int(status));
        return 1;
    }
    message.PrintToStream();
    if (stream.Position() != off_t(bytes.size()))
        fprintf(stderr, "%s: %zu bytes after the message ignored\n", argv[0],
            bytes.size() - size_t(stream.Position()));
    return 0;
}
