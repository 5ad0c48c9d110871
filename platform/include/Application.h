#ifndef _APPLICATION_H
#define _APPLICATION_H

#include <Looper.h>

#include <string>

class BWindow;

// The application object. Its loop runs in the thread that calls Run, which
// is the main thread. B_QUIT_REQUESTED to the application asks every window's
// QuitRequested, each in its own thread, and quits when all agree. SIGTERM,
// SIGINT and SIGHUP arrive as B_QUIT_REQUESTED.
class BApplication : public BLooper {
public:
    explicit BApplication(const char* signature);
    virtual ~BApplication();

    virtual bool QuitRequested();
    // Ends Run. The application object itself belongs to its creator.
    virtual void Quit();
    // Dispatches until the application quits, then returns.
    virtual thread_id Run();

    const char* Signature() const { return fSignature.c_str(); }
    status_t InitCheck() const { return fInitStatus; }

    int32 CountWindows() const;

private:
    std::string fSignature;
    status_t fInitStatus;
};

extern BApplication* be_app;

#endif // _APPLICATION_H
