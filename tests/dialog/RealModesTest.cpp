// The setup dialog with the display's own mode list, on Xorg with the dummy video driver and
// the monitor modelines of xorg-dummy.conf (1920 x 1080 desktop).
#include "app/SetupDialog.h"
#include "tests/dialog/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using kit::sys::DisplayMode;

std::vector<DisplayMode> displayModes() {
    std::vector<DisplayMode> modes;
    DisplayMode mode;
    for (int i = 0; kit::sys::enumDisplaySettings(i, &mode); ++i) {
        modes.push_back(mode);
    }
    return modes;
}

std::string text(uint32_t width, uint32_t height, uint32_t rate) {
    return std::to_string(width) + " x " + std::to_string(height) + " @ " + std::to_string(rate) + " Hz";
}

// The configured modelines that the dialog must offer; 800 x 600 is configured too but too small.
const std::vector<std::string> kOffered = {
    text(1920, 1080, 60), text(1920, 1080, 75), text(1920, 1080, 85), text(1280, 720, 60),
    text(1280, 720, 75),  text(1024, 768, 60),  text(1024, 768, 75),  text(1024, 768, 85),
};

TEST(RealModes, SdlReportsTheMonitorsModelinesWithRefreshRates) {
    std::vector<std::string> reported;
    for (const DisplayMode& mode : displayModes()) {
        EXPECT_EQ(mode.bitsPerPixel, 32u);
        reported.push_back(text(mode.width, mode.height, mode.refreshRate));
    }
    for (const std::string& expected : kOffered) {
        EXPECT_NE(std::find(reported.begin(), reported.end(), expected), reported.end()) << expected;
    }
    EXPECT_NE(std::find(reported.begin(), reported.end(), text(800, 600, 60)), reported.end());
    EXPECT_EQ(kit::sys::getDesktopSize(), glm::ivec2(1920, 1080));
}

TEST(RealModes, DialogOffersTheDisplaysLargeModesInTheDisplaysOrder) {
    dialogtest::resetDialogResults();
    GtkWidget* dialog = createSetupDialog();
    ASSERT_NE(dialog, nullptr);
    GtkWidget* resolution = dialogtest::control(dialog, "resolution");
    const std::vector<std::string> items = dialogtest::comboItems(resolution);
    for (const std::string& expected : kOffered) {
        EXPECT_NE(std::find(items.begin(), items.end(), expected), items.end()) << expected;
    }
    EXPECT_EQ(std::find(items.begin(), items.end(), text(800, 600, 60)), items.end());

    // Same relative order as the display's list.
    std::vector<std::string> all;
    for (const DisplayMode& mode : displayModes()) {
        all.push_back(text(mode.width, mode.height, mode.refreshRate));
    }
    auto position = [&all](const std::string& item) { return std::find(all.begin(), all.end(), item) - all.begin(); };
    for (size_t i = 1; i < items.size(); ++i) {
        EXPECT_LT(position(items[i - 1]), position(items[i])) << items[i];
    }

    // The desktop's size is preselected at the first of its rates in the list.
    const auto desktop = std::find_if(items.begin(), items.end(),
                                      [](const std::string& item) { return item.rfind("1920 x 1080 @", 0) == 0; });
    ASSERT_NE(desktop, items.end());
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(resolution)), desktop - items.begin());
    EXPECT_EQ(dialogtest::checkedAspect(dialog), "16:9");
    gtk_widget_destroy(dialog);
}

// The keys that move the Resolution list from the preselected desktop mode to the wanted one.
std::vector<std::string> keysToMode(const std::string& wantedText) {
    std::vector<std::string> listed;
    for (const DisplayMode& mode : displayModes()) {
        if (mode.refreshRate >= 59 && (mode.width >= 1024 || mode.height >= 768)) {
            listed.push_back(text(mode.width, mode.height, mode.refreshRate));
        }
    }
    const auto preselected = std::find_if(listed.begin(), listed.end(),
                                          [](const std::string& item) { return item.rfind("1920 x 1080 @", 0) == 0; });
    const auto wanted = std::find(listed.begin(), listed.end(), wantedText);
    EXPECT_NE(wanted, listed.end());
    EXPECT_GE(wanted, preselected);
    std::vector<std::string> keys = {"Tab", "Tab"};
    keys.insert(keys.end(), static_cast<size_t>(std::max<std::ptrdiff_t>(wanted - preselected, 0)), "Down");
    return keys;
}

TEST(RealModes, ArrowKeysChooseAModeThatStartsWithItsSizeAndRate) {
    std::vector<std::string> keys = keysToMode(text(1280, 720, 75));
    keys.push_back("Return");
    const dialogtest::DriverRun run =
        dialogtest::runDriver({}, [&keys](const std::string&) { dialogtest::pressKeys(keys); });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "started window=1280x720 fps=75 fullscreen=1 ontop=1 touch=0\n");
}

#ifdef DEMO_PROGRAM
// The shipped program: the dialog with the display's modes, a mode and a window chosen by keys,
// then the demo's own window of that size, kept above others, until Esc ends the demo.
TEST(WholeProgram, TheChosenModeSizesTheDemosWindow) {
    std::vector<std::string> keys = keysToMode(text(1280, 720, 75));
    for (const char* key : {"Tab", "Tab", "Tab", "space", "Return"}) {
        keys.push_back(key); // from the Resolution list to Fullscreen, untick it, start
    }
    std::string geometry;
    bool above = false;
    const dialogtest::DriverRun run = dialogtest::runProgram(DEMO_PROGRAM, {}, [&](const std::string&) {
        dialogtest::pressKeys(keys);
        const std::string window = dialogtest::waitForWindow("DemoApp");
        ASSERT_NE(window, "") << "the demo's window did not appear";
        dialogtest::xdotool({"getwindowgeometry", "--shell", window}, &geometry);
        above = dialogtest::hasWindowState(window, "_NET_WM_STATE_ABOVE");
        dialogtest::xdotool({"windowfocus", "--sync", window, "key", "Escape"});
    });
    EXPECT_NE(geometry.find("WIDTH=1280\nHEIGHT=720\n"), std::string::npos) << geometry;
    EXPECT_TRUE(above);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Run with kit's OpenGL debug output on (see tests/CMakeLists.txt): no error on the way.
    EXPECT_EQ(run.err.find("kit::gl: OpenGL error"), std::string::npos) << run.err;
}
#endif

} // namespace
