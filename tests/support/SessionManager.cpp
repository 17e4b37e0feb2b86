// A small XSMP session manager for tests (see SessionManager.h).
#include "SessionManager.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <stdexcept>

// Plays the manager's side of XSMP on the test's own thread: libICE and libSM call the callbacks
// below while Pump reads the sockets, and the callbacks leave their results in the State that
// gState points to. WaitForClient and SaveYourself pump until a flag there turns true, so messages
// from the client are handled only while one of them runs. SaveYourself and Die act on the
// registered client, so WaitForClient comes first.
struct SessionManager::State {
    IceListenObj* listeners = nullptr;
    int listenerCount = 0;
    std::vector<IceConn> connections;
    // Set by RegisterClient and null again once the connection has gone; SaveYourself and Die
    // check it before use.
    SmsConn client = nullptr;
    bool registered = false;
    bool saved = false;
};

namespace {

// NewClient hands libSM no data pointer for the callbacks, so they reach the State through this
// one, which allows one SessionManager at a time.
SessionManager::State* gState = nullptr;

// The callback owns `previousId` and frees it: a client always gets a fresh id, even when it asks
// to resume an old one. Returning 0 instead would tell the client that its previous id was not
// valid.
Status RegisterClient(SmsConn connection, SmPointer, char* previousId)
{
    free(previousId);
    char* id = SmsGenerateClientID(connection);
    SmsRegisterClientReply(connection, id);
    free(id);
    gState->client = connection;
    gState->registered = true;
    return 1;
}

void InteractRequest(SmsConn connection, SmPointer, int)
{
    SmsInteract(connection);
}
void InteractDone(SmsConn, SmPointer, Bool) {}
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
// Phase 2 is meant to begin when the other clients have finished; with one client there is nobody
// to wait for, so it is granted at once.
void SaveYourselfPhase2Request(SmsConn connection, SmPointer)
{
    SmsSaveYourselfPhase2(connection);
}
void SaveYourselfDone(SmsConn, SmPointer, Bool)
{
    gState->saved = true;
}

void CloseConnection(SmsConn connection, SmPointer, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    if (gState->client == connection)
        gState->client = nullptr;
    // Fetched before SmsCleanUp, which frees `connection`. Without shutdown negotiation the close
    // takes effect at once instead of waiting for the peer's agreement, and the erase keeps Pump
    // from polling a closed connection.
    IceConn ice = SmsGetIceConnection(connection);
    SmsCleanUp(connection);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    std::erase(gState->connections, ice);
}

// The properties and their array belong to the callback, and no test value is kept from them, so
// both are freed.
void SetProperties(SmsConn, SmPointer, int count, SmProp** properties)
{
    for (int i = 0; i < count; i++)
        SmFreeProperty(properties[i]);
    free(properties);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; i++)
        free(names[i]);
    free(names);
}

void GetProperties(SmsConn connection, SmPointer)
{
    SmsReturnProperties(connection, 0, nullptr);
}

// Every callback set here needs its bit in the mask, as libSM checks that the manager has supplied
// them all. Returning 1 accepts the client.
Status NewClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**)
{
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
        | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask
        | SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask
        | SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    callbacks->register_client.callback = RegisterClient;
    callbacks->interact_request.callback = InteractRequest;
    callbacks->interact_done.callback = InteractDone;
    callbacks->save_yourself_request.callback = SaveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = SaveYourselfDone;
    callbacks->close_connection.callback = CloseConnection;
    callbacks->set_properties.callback = SetProperties;
    callbacks->delete_properties.callback = DeleteProperties;
    callbacks->get_properties.callback = GetProperties;
    return 1;
}

Bool AnyLocalHost(char*)
{
    return True;
}

// A client that goes away must not end the test (ICE's default handler exits).
void IgnoreIOError(IceConn) {}

// Handles what arrives within `milliseconds`.
void Pump(SessionManager::State& state, int milliseconds)
{
    // Listeners fill the first listenerCount entries and connections follow in their own order;
    // the index arithmetic below relies on this.
    std::vector<pollfd> fds;
    for (int i = 0; i < state.listenerCount; i++)
        fds.push_back({IceGetListenConnectionNumber(state.listeners[i]), POLLIN, 0});
    for (IceConn connection : state.connections)
        fds.push_back({IceConnectionNumber(connection), POLLIN, 0});
    if (poll(fds.data(), fds.size(), milliseconds) <= 0)
        return;
    for (int i = 0; i < state.listenerCount; i++) {
        if (!(fds[size_t(i)].revents & POLLIN))
            continue;
        IceAcceptStatus status;
        IceConn connection = IceAcceptConnection(state.listeners[i], &status);
        if (connection == nullptr)
            continue;
        // The ICE handshake takes several messages, so the connection is driven here until it is
        // accepted or refused, and only an accepted one is kept.
        while (IceConnectionStatus(connection) == IceConnectPending)
            IceProcessMessages(connection, nullptr, nullptr);
        if (IceConnectionStatus(connection) == IceConnectAccepted)
            state.connections.push_back(connection);
        else
            IceCloseConnection(connection);
    }
    // Only the connections that were polled: those accepted above have no entry in fds.
    const std::vector<IceConn> open(state.connections.begin(),
        state.connections.begin() + std::ptrdiff_t(fds.size() - size_t(state.listenerCount)));
    // Walks the copy because both CloseConnection, called from inside IceProcessMessages, and the
    // error path below erase from state.connections. With 2 listeners and 3 polled entries, `open`
    // holds one connection; one accepted just now waits for the next Pump.
    for (size_t i = 0; i < open.size(); i++) {
        if (!(fds[size_t(state.listenerCount) + i].revents & (POLLIN | POLLHUP)))
            continue;
        if (IceProcessMessages(open[i], nullptr, nullptr) == IceProcessMessagesIOError) {
            // The client's session protocol holds the connection open until it is cleaned up.
            if (state.client != nullptr && SmsGetIceConnection(state.client) == open[i])
                SmsCleanUp(state.client);
            state.client = nullptr;
            IceSetShutdownNegotiation(open[i], False);
            IceCloseConnection(open[i]);
            std::erase(state.connections, open[i]);
        }
    }
}

// `flag` is a reference into the State, so a callback run by Pump ends the loop. The 20 ms slices
// bound how late the deadline is noticed while no messages come; a flag already true returns
// without pumping.
bool PumpUntil(SessionManager::State& state, double seconds, bool& flag)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!flag) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Pump(state, 20);
    }
    return true;
}

}  // namespace

// gState is set before anything can call back, and SESSION_MANAGER only after the listeners exist,
// since its value is composed from their addresses.
SessionManager::SessionManager() : fState(new State)
{
    gState = fState;
    char error[256] = "";
    if (!SmsInitialize("vovureru-tests", "1", NewClient, nullptr, AnyLocalHost, sizeof error,
            error))
        throw std::runtime_error(std::string("SessionManager: ") + error);
    IceSetIOErrorHandler(IgnoreIOError);
    if (!IceListenForConnections(&fState->listenerCount, &fState->listeners, sizeof error, error))
        throw std::runtime_error(std::string("SessionManager: ") + error);
    for (int i = 0; i < fState->listenerCount; i++)
        IceSetHostBasedAuthProc(fState->listeners[i], AnyLocalHost);
    char* ids = IceComposeNetworkIdList(fState->listenerCount, fState->listeners);
    setenv("SESSION_MANAGER", ids, 1);
    free(ids);
}

// The session protocol is cleaned up before the ICE connection beneath it is closed, and gState is
// cleared before the State it points to is deleted.
SessionManager::~SessionManager()
{
    unsetenv("SESSION_MANAGER");
    if (fState->client != nullptr)
        SmsCleanUp(fState->client);
    for (IceConn connection : fState->connections) {
        IceSetShutdownNegotiation(connection, False);
        IceCloseConnection(connection);
    }
    IceFreeListenObjs(fState->listenerCount, fState->listeners);
    gState = nullptr;
    delete fState;
}

// `registered` stays true once set, so after the first client a further call returns true at once.
bool SessionManager::WaitForClient(double seconds)
{
    return PumpUntil(*fState, seconds, fState->registered);
}

bool SessionManager::SaveYourself(bool shutdown, double seconds)
{
    if (fState->client == nullptr)
        return false;
    // Cleared before the request goes out, so that the answer to an earlier save cannot count for
    // this one.
    fState->saved = false;
    SmsSaveYourself(fState->client, SmSaveBoth, shutdown ? True : False, SmInteractStyleNone,
        False);
    IceFlush(SmsGetIceConnection(fState->client));
    return PumpUntil(*fState, seconds, fState->saved);
}

// Returns without waiting for the client to leave, as nothing is pumped here.
void SessionManager::Die()
{
    if (fState->client == nullptr)
        return;
    SmsDie(fState->client);
    IceFlush(SmsGetIceConnection(fState->client));
}
