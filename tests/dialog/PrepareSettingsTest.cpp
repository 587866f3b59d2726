// prepareSettings on the Start! path, worked as a viewer would (real clicks and keys through the
// X server), and what it leaves behind: the settings, the results and no dialog.
#include "app/PrepareSettings.h"
#include "app/SetupDialog.h"
#include "tests/dialog/DialogTestSupport.h"

#include <gtest/gtest.h>

namespace {

using dialogtest::click;
using dialogtest::control;
using dialogtest::mode;
using dialogtest::pressKeys;

// SetUp clears the dialog results before each test. TearDown takes the handed-in mode list away
// from kit::sys so that a list set here cannot reach the next test.
class PrepareSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { dialogtest::resetDialogResults(); }
    void TearDown() override { kit::sys::setDisplayModeSource(std::nullopt); }
};

TEST_F(PrepareSettingsTest, StartFillsTheSettingsFromTheChosenMode) {
    struct Case {
        const char* name;
        std::function<void(GtkWidget*)> act;
        glm::ivec2 size;
        float frameRate; // 42: the value the test put in, so the dialog set no rate
        int refreshRate;
        bool fullScreen;
    };
    const Case cases[] = {
        {"Enter starts the preselected mode", [](GtkWidget*) { pressKeys({"Return"}); }, {1280, 720}, 75.0f, 75, true},
        {"Start! with V-Sync unticked keeps the shell's pacing",
         [](GtkWidget* dialog) {
             // Clicking V-Sync unticks it. The expectations then show the frame rate still at the
             // 42 put in below and gRefreshRate left at 0.
             click(control(dialog, "vsync"));
             click(control(dialog, "start"));
         },
         {1280, 720},
         42.0f,
         0,
         true},
        {"Fullscreen unticked by keyboard opens a window",
         [](GtkWidget*) {
             // Two Tabs reach the Resolution list and three more the Fullscreen box, the same
             // order the other keyboard cases use. Space unticks the box, and Return still starts.
             pressKeys({"Tab", "Tab", "Tab", "Tab", "Tab", "space", "Return"});
         },
         {1280, 720},
         75.0f,
         75,
         false},
        {"arrow keys in the Resolution list pick another mode",
         [](GtkWidget*) {
             // The preselected 1280 x 720 is the second item, so one Up moves to 1920 x 1080 at 60
             // Hz.
             pressKeys({"Tab", "Tab", "Up", "Return"});
         },
         {1920, 1080},
         60.0f,
         60,
         true},
        {"the options change nothing",
         [](GtkWidget* dialog) {
             click(control(dialog, "music"));
             click(control(dialog, "loop"));
             click(control(dialog, "aspect4x3"));
             // Focus goes to the Mode combo, and two Ups step from the preselected Nice back to
             // Fast.
             click(control(dialog, "modeEntry"));
             pressKeys({"Up", "Up"});
             // Waits until the Mode combo and the 4:3 radio have really changed, so Start! is
             // pressed with every option changed. The settings must still match the plain Enter
             // case.
             EXPECT_TRUE(dialogtest::pumpUntil([dialog] {
                 return dialogtest::comboText(control(dialog, "mode")) == "Fast" &&
                        dialogtest::checkedAspect(dialog) == "4:3";
             }));
             click(control(dialog, "start"));
         },
         {1280, 720},
         75.0f,
         75,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture resets only once per test, so each case clears the results and reinstalls
        // the modes itself.
        dialogtest::resetDialogResults();
        kit::sys::setDisplayModeSource(
            kit::sys::DisplayModeSource{{mode(1920, 1080, 60), mode(1280, 720, 75), mode(1024, 768, 85)}, {1280, 720}});
        kit::app::Settings settings;
        // 42 is a rate the dialog never sets, so the expected value in each case shows whether the
        // dialog touched the frame rate.
        settings.setFrameRate(42.0f);
        // Starts true so that the check below shows prepareSettings turning multi-touch off.
        settings.setMultiTouchEnabled(true);
        dialogtest::runPrepareSettings(&settings, c.act);

        EXPECT_TRUE(gStarted);
        EXPECT_EQ(gRefreshRate, c.refreshRate);
        EXPECT_EQ(settings.getWindowSize(), c.size);
        EXPECT_EQ(settings.getFrameRate(), c.frameRate);
        EXPECT_TRUE(settings.isFrameRateEnabled());
        EXPECT_EQ(settings.isFullScreen(), c.fullScreen);
        EXPECT_TRUE(settings.isAlwaysOnTop());
        EXPECT_FALSE(settings.isMultiTouchEnabled());
        EXPECT_FALSE(settings.shouldQuit());
    }
}

TEST_F(PrepareSettingsTest, ReturnsWithTheDialogGoneFromTheDisplay) {
    kit::sys::setDisplayModeSource(kit::sys::DisplayModeSource{{mode(1920, 1080, 60)}, {1920, 1080}});
    kit::app::Settings settings;
    dialogtest::runPrepareSettings(&settings, [](GtkWidget*) { pressKeys({"Return"}); });
    EXPECT_EQ(dialogtest::findDialogWindow(), nullptr);
    EXPECT_FALSE(gtk_events_pending());
    std::string windows;
    // Searches visible windows by the dialog's exact title; an empty result means none is left on
    // the display.
    dialogtest::xdotool({"search", "--onlyvisible", "--name", "^TORVIK by HELMARA\\.$"}, &windows);
    EXPECT_EQ(windows, "") << "the dialog is still on the display";
}

} // namespace
