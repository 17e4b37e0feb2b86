// A small desktop session manager (XSMP over ICE, through libSM) for tests: it listens on a
// private socket, points SESSION_MANAGER at it for programs started afterwards, and asks its one
// client to save and to die, as a logout does.
#pragma once

#include <string>
#include <vector>

struct _IceListenObj;
struct _SmsConn;

class SessionManager {
public:
    // Listens and sets SESSION_MANAGER; throws when it cannot.
    SessionManager();
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // Waits until a client has registered; false after `seconds`.
    bool WaitForClient(double seconds);
    // Sends "save yourself" (global, as at logout when `shutdown`) and waits for the client's
    // "save yourself done"; false after `seconds`.
    bool SaveYourself(bool shutdown, double seconds);
    // Sends "die".
    void Die();

    // Public for the library's callbacks.
    struct State;

private:
    State* fState;
};
