// Prints a flattened message file field by field (name, type, value): by default the dock's
// settings file, ~/.config/Vovureru/sysinit.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <app/Message.h>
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

bool ReadFile(const std::string& path, std::string* bytes)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes->append(buffer, n);
    bool ok = ferror(file) == 0;
    fclose(file);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0))) {
        fprintf(stderr, "usage: %s [FILE]\nPrints a flattened message (default: %s).\n", argv[0],
            DefaultPath().c_str());
        return 2;
    }
    std::string path = argc == 2 ? argv[1] : DefaultPath();
    std::string bytes;
    if (!ReadFile(path, &bytes)) {
        fprintf(stderr, "%s: cannot read %s: %s\n", argv[0], path.c_str(), strerror(errno));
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
