// openbox for a test; see the header.
#include "tests/support/WindowManager.h"

#include <X11/Xlib.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xtools {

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
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    bool managing = false;
    for (int i = 0; i < 500 && !managing; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        managing = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type,
                                      &format, &count, &remaining, &data) == Success &&
                   count == 1;
        if (data != nullptr) {
            XFree(data);
        }
        if (!managing) {
            usleep(20000);
        }
    }
    XCloseDisplay(display);
    return managing;
}

} // namespace xtools
