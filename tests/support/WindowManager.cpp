// openbox for a test; see the header.
#include "tests/support/WindowManager.h"

#include "tests/support/XTools.h"

#include <X11/Xlib.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xtools {

// In the child (mPid 0) openbox's output goes to /dev/null, and _exit(127), not exit, ends a child
// whose exec failed without running the test process's exit handlers or destructors.
WindowManager::WindowManager() {
    mPid = fork();
    if (mPid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
}

WindowManager::~WindowManager() {
    // A failed fork leaves mPid at -1, so nothing is signalled; waitpid reaps openbox so that it
    // does not outlive the object as a zombie.
    if (mPid > 0) {
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
    }
}

bool WindowManager::waitUntilManaging() const {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    const bool managing = waitFor(
        [&] { return !windowProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK").empty(); });
    XCloseDisplay(display);
    return managing;
}

} // namespace xtools
