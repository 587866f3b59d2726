#include "app/RunDemo.h"

#include "app/DemoApp.h"
#include "kit/sys/MessageBox.h"
#include "kit/sys/Termination.h"

#include <exception>

int runDemo(const kit::app::SettingsFn& prepareSettings, const kit::app::LaunchHooks& hooks, bool warmUp) {
    // Before the dialog, SDL and GTK start: SIGTERM and SIGINT then end every stage in order.
    kit::sys::watchTerminationSignals();
    try {
        kit::app::launch([warmUp] { return new DemoApp(warmUp); }, prepareSettings, "DemoApp", hooks);
    } catch (const std::exception& e) {
        // A missing data file, a shader that does not build, a window that cannot open. The window has
        // gone by now; the box says it where a viewer who started the demo from the desktop sees it.
        kit::sys::messageBox(e.what(), "Error");
        return 1;
    }
    return kit::sys::terminationSignal() != 0 ? kit::sys::terminationExitCode() : 0;
}
