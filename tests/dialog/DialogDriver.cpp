// Runs prepareSettings in a process of its own, for the cases that end the process inside it.
// With --modes the dialog lists the given modes instead of the display's:
//   dialog_driver [--modes none|WxHxBITS@HZ,...] [--desktop WxH]
// When prepareSettings returns, the settings it made are printed on one line starting "started".
#include "app/PrepareSettings.h"
#include "kit/sys/DisplayModes.h"
#include "kit/sys/Termination.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

namespace {

bool parseModes(const std::string& text, std::vector<kit::sys::DisplayMode>* modes) {
    if (text == "none") {
        return true;
    }
    std::istringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        kit::sys::DisplayMode mode;
        if (std::sscanf(item.c_str(), "%ux%ux%u@%u", &mode.width, &mode.height, &mode.bitsPerPixel,
                        &mode.refreshRate) != 4) {
            return false;
        }
        modes->push_back(mode);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    kit::sys::DisplayModeSource source;
    bool injected = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--modes") == 0 && parseModes(argv[i + 1], &source.modes)) {
            injected = true;
        } else if (std::strcmp(argv[i], "--desktop") == 0 &&
                   std::sscanf(argv[i + 1], "%dx%d", &source.desktopSize.x, &source.desktopSize.y) == 2) {
            injected = true;
        } else {
            std::fprintf(stderr, "dialog_driver: bad argument %s %s\n", argv[i], argv[i + 1]);
            return 64;
        }
    }
    if (injected) {
        kit::sys::setDisplayModeSource(source);
    }

    // As the program's entry does before the dialog.
    kit::sys::watchTerminationSignals();
    kit::app::Settings settings;
    prepareSettings(&settings);
    std::printf("started window=%dx%d fps=%g fullscreen=%d ontop=%d touch=%d\n", settings.getWindowSize().x,
                settings.getWindowSize().y, static_cast<double>(settings.getFrameRate()), settings.isFullScreen(),
                settings.isAlwaysOnTop(), settings.isMultiTouchEnabled());
    return 0;
}
