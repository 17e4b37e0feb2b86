// Recording stand-ins on PATH (see StandIns.h).
#include "StandIns.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

StandInsOnPath::StandInsOnPath(const std::string& record)
{
    const char* path = getenv("PATH");
    fOldPath = path != nullptr ? path : "";
    const std::string standIns = std::string(VOVURERU_SOURCE_DIR) + "/tests/support/stand-ins";
    setenv("PATH", (standIns + ":" + fOldPath).c_str(), 1);
    setenv("STAND_IN_RECORD", record.c_str(), 1);
}

StandInsOnPath::~StandInsOnPath()
{
    setenv("PATH", fOldPath.c_str(), 1);
    unsetenv("STAND_IN_RECORD");
}

std::set<Call> Calls(const std::string& record)
{
    std::set<Call> calls;
    for (const auto& item : std::filesystem::directory_iterator(record)) {
        if (item.path().filename().string().rfind("call.", 0) != 0)
            continue;
        std::ifstream in(item.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        Call call;
        std::istringstream fields(text);
        // Fields end in a zero byte: "ls\0-l\0" gives {"ls", "-l"}, and an empty argument between
        // two others is kept.
        for (std::string field; std::getline(fields, field, '\0');)
            call.push_back(field);
        // Identical calls merge into one entry, and their order is not kept.
        calls.insert(call);
    }
    return calls;
}
