// BApplication: the application's looper, served by the main thread's event loop.
#pragma once

#include <app/Looper.h>
#include <app/Messenger.h>

class BWindow;

class BApplication : public BLooper {
public:
    // Starts the main thread's event loop (the display server's side) on the calling thread,
    // which becomes the main thread. Only one application exists at a time.
    BApplication(const char* signature);
    BApplication(const char* signature, status_t* error);
    virtual ~BApplication();

    status_t InitCheck() const;
    const char* Signature() const;

    // Handles the application's messages on the calling (main) thread, with the application
    // locked, until Quit(). Messages posted before Run are handled once it runs. Returns the
    // application's thread id.
    virtual thread_id Run() override;
    // Ends Run() once every window has gone: each remaining window is told to quit on its own
    // thread (without asking its QuitRequested). Never blocks. The application object itself is
    // not deleted; it belongs to main.
    virtual void Quit() override;
    // The default asks every window to quit, each on its own thread through its
    // QuitRequested; windows that agree quit and are deleted. When the last window has gone, Run
    // returns; a window that refuses keeps the application running. A window that never ran has
    // no thread: it is asked here, with its lock, if that lock is free (else the answer is no).
    // Answers true at once only when no window is left to wait for.
    virtual bool QuitRequested() override;
    virtual void ReadyToRun();
    virtual void MessageReceived(BMessage* message) override;
    virtual void DispatchMessage(BMessage* message, BHandler* handler) override;

    int32 CountWindows() const;
    // Windows in the order they registered; NULL past the end.
    BWindow* WindowAt(int32 index) const;

    bool IsLaunching() const;

private:
    friend class BLooper;

    void Init(const char* signature, status_t* error);
    void QuitIfDone();

    struct State;
    State* fState;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;
