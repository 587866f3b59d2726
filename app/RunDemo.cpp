#include "app/RunDemo.h"

#include "app/DemoApp.h"

#include <cstdio>
#include <exception>

int runDemo(const kit::app::SettingsFn& prepareSettings, const kit::app::LaunchHooks& hooks, bool warmUp) {
    try {
        return kit::app::launch([warmUp] { return new DemoApp(warmUp); }, prepareSettings, "DemoApp", hooks);
    } catch (const std::exception& e) {
        // A missing data file, a shader that does not build, a window that cannot open.
        std::fprintf(stderr, "DemoApp: %s\n", e.what());
        return 1;
    }
}
