// BRoster: starts applications and hands them files; be_roster exists before any BApplication.
#include <app/Roster.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <app/Message.h>
#include <storage/Entry.h>
#include <storage/Path.h>
#include <support/TypeConstants.h>

#include <server/EventLoop.h>
#include <storage/DesktopEntry.h>

namespace {

// The host's opener: folders in the file manager, documents in their default application.
const char* const kOpener = "xdg-open";
// The desktop's terminal (Debian's alternative), which runs "-e PROGRAM ARGUMENTS...".
const char* const kTerminal = "x-terminal-emulator";

// One program to start: its argument vector and, when the launcher names one, its folder.
struct Command {
    std::vector<std::string> arguments;
    std::string folder;
};

// "type/subtype", as signatures and MIME types are written.
bool is_signature(const char* signature)
{
    if (signature == nullptr)
        return false;
    const char* slash = strchr(signature, '/');
    if (slash == nullptr || slash == signature || slash[1] == '\0' || strchr(slash + 1, '/'))
        return false;
    for (const char* c = signature; *c != '\0'; c++) {
        if (*c <= ' ' || *c == 0x7f)
            return false;
    }
    return true;
}

// A file the kernel can run itself: a binary or a script with its interpreter line.
bool is_program(const std::string& path, const struct stat& st)
{
    if (!S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0)
        return false;
    char magic[4] = {};
    std::ifstream file(path, std::ios::binary);
    file.read(magic, sizeof(magic));
    return (file.gcount() == 4
               && memcmp(magic,
                      "\x7f"
                      "ELF",
                      4)
                   == 0)
        || (file.gcount() >= 2 && magic[0] == '#' && magic[1] == '!');
}

bool has_suffix(const std::string& text, const char* suffix)
{
    const size_t length = strlen(suffix);
    return text.size() > length && text.compare(text.size() - length, length, suffix) == 0;
}

// An absolute URL: a scheme (a letter, then letters, digits, '+', '-' or '.') and ':', and no
// control character or space; so never an option either.
bool is_url(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (size_t i = 0; i < colon; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return false;
    }
    return true;
}

bool is_executable_file(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Whether a launcher's TryExec program is installed: an absolute path as it stands, any other
// name looked up in PATH.
bool is_installed(const std::string& program)
{
    if (program[0] == '/')
        return is_executable_file(program);
    const char* path = getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    size_t start = 0;
    for (size_t end; start <= folders.size(); start = end + 1) {
        end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && is_executable_file(folder + "/" + program))
            return true;
    }
    return false;
}

// What a launcher starts, as the Desktop Entry rules say: nothing for a hidden one (it counts as
// deleted) or one whose TryExec program is missing; a Link's URL through the opener, refused when
// it is not a URL; an Application's Exec line, in the desktop's terminal for Terminal=true.
status_t launcher_command(const std::string& path, Command* command)
{
    DesktopEntry launcher;
    status_t status = launcher.Read(path);
    if (status != B_OK)
        return status;
    if (launcher.Value("Hidden") == "true")
        return B_ENTRY_NOT_FOUND;
    const std::string type = launcher.Value("Type");
    if (type == "Link") {
        const std::string url = launcher.Value("URL");
        if (!is_url(url))
            return B_BAD_VALUE;
        command->arguments = {kOpener, url};
        return B_OK;
    }
    if (type != "Application")
        return B_LAUNCH_FAILED_EXECUTABLE;
    const std::string tryExec = launcher.Value("TryExec");
    if (!tryExec.empty() && !is_installed(tryExec))
        return B_LAUNCH_FAILED_APP_NOT_FOUND;
    if (launcher.ExecArguments({}, &command->arguments) != B_OK)
        return B_LAUNCH_FAILED_EXECUTABLE;
    if (launcher.Value("Terminal") == "true")
        command->arguments.insert(command->arguments.begin(), {kTerminal, "-e"});
    command->folder = launcher.Value("Path");
    return B_OK;
}

// What a double-click on `path` (an existing entry, links followed) starts.
status_t command_for(const std::string& path, Command* command)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return B_ENTRY_NOT_FOUND;
    if (S_ISREG(st.st_mode) && has_suffix(path, ".desktop"))
        return launcher_command(path, command);
    if (is_program(path, st))
        command->arguments = {path};
    else
        command->arguments = {kOpener, path};
    return B_OK;
}

// Starts `command` without a shell and without waiting. The child gets standard input, output
// and error only, default signal handling, and a session of its own; a detached thread reaps it.
status_t start(const Command& command, pid_t* pid)
{
    std::vector<char*> argv;
    for (const std::string& argument : command.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The child gets the environment the process started with, not the one changed for Qt.
    const std::vector<std::string> environment = EventLoop::StartEnvironment();
    std::vector<char*> envp;
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return B_NO_MEMORY;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return B_NO_MEMORY;
    }
    sigset_t noSignals;
    sigset_t allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    int error = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (error == 0 && !command.folder.empty())
        error = posix_spawn_file_actions_addchdir_np(&actions, command.folder.c_str());
    if (error == 0)
        error = posix_spawnattr_setsigmask(&attributes, &noSignals);
    if (error == 0)
        error = posix_spawnattr_setsigdefault(&attributes, &allSignals);
    if (error == 0)
        error = posix_spawnattr_setflags(&attributes,
            POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    if (error == 0)
        error = posix_spawnp(pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return B_LAUNCH_FAILED;

    const pid_t child = *pid;
    try {
        std::thread([child] {
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child stays a zombie until we exit, which beats not running it.
    }
    return B_OK;
}

}  // namespace

static const BRoster sRoster;
const BRoster* be_roster = &sRoster;

BRoster::BRoster() = default;

BRoster::~BRoster() = default;

status_t BRoster::Launch(const char* mimeType, BMessage* initialMessage, team_id* appTeam) const
{
    if (!is_signature(mimeType) || initialMessage == nullptr)
        return B_BAD_VALUE;

    // Every ref is checked before anything starts, so a bad one starts nothing.
    type_code type = 0;
    int32 count = 0;
    if (initialMessage->GetInfo("refs", &type, &count) != B_OK || type != B_REF_TYPE || count < 1)
        return B_BAD_VALUE;
    std::vector<Command> commands;
    for (int32 i = 0; i < count; i++) {
        entry_ref ref;
        if (initialMessage->FindRef("refs", i, &ref) != B_OK)
            return B_ENTRY_NOT_FOUND;  // its folder has gone
        const BEntry entry(&ref, true);
        BPath path;
        if (!entry.Exists() || entry.GetPath(&path) != B_OK)
            return B_ENTRY_NOT_FOUND;
        Command command;
        const status_t status = command_for(path.Path(), &command);
        if (status != B_OK)
            return status;
        commands.push_back(std::move(command));
    }

    status_t result = B_OK;
    for (const Command& command : commands) {
        pid_t pid = -1;
        const status_t status = start(command, &pid);
        if (status != B_OK)
            result = status;
        else if (appTeam != nullptr)
            *appTeam = pid;
    }
    return result;
}
