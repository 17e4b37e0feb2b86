// BRoster: starts applications and hands them files; be_roster exists before any BApplication.
#pragma once

#include <kernel/OS.h>
#include <support/SupportDefs.h>

class BMessage;

class BRoster {
public:
    BRoster();
    ~BRoster();

    // Opens every entry_ref under "refs" of `initialMessage` as a double-click in the file manager
    // would: a folder or volume in the file manager, a ".desktop" launcher by its Exec line, an
    // executable file by starting it, a document in its default application. `mimeType` is the
    // file manager's signature "application/x-vnd.Be-TRAK" or a MIME type, whose default
    // application the host chooses per document. Programs are started from an argument vector,
    // never a shell, and never waited for; they inherit only standard input, output and error.
    // Fails, starting nothing, when the signature is empty or unknown, there are no refs, or a
    // ref does not exist; B_LAUNCH_FAILED when a program cannot be started. `appTeam` receives
    // the process id of the last program started.
    status_t Launch(const char* mimeType, BMessage* initialMessage = NULL,
        team_id* appTeam = NULL) const;

private:
    BRoster(const BRoster&) = delete;
    BRoster& operator=(const BRoster&) = delete;
};

extern const BRoster* be_roster;
