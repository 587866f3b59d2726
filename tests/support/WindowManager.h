// A real window manager (openbox) on the test's own X server, for as long as the object lives.
// Nothing stands in for it: tests see the stacking, focus and full screen that openbox decides.
#pragma once

#include <sys/types.h>

namespace xtools {

class WindowManager {
public:
    // Starts openbox on $DISPLAY; waitUntilManaging tells whether it took over.
    WindowManager();
    // Stops openbox and waits for it.
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // True once a window manager announces itself on the root window (within kPatienceMs).
    bool waitUntilManaging() const;

private:
    pid_t mPid = -1;
};

} // namespace xtools
