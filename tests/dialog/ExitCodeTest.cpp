// Every way out of the setup dialog, run in a child process (the driver) because all but Start!
// with a mode end the process inside prepareSettings: exit code, settings and messages.
#include "tests/dialog/DialogTestSupport.h"

#include "tests/support/XTools.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using dialogtest::pressKeys;

// Sends the signal to the process that owns the window (its _NET_WM_PID, as GTK sets it).
void signalOwner(const std::string& window, int signal) {
    std::string pid;
    ASSERT_TRUE(xtools::xdotool({"getwindowpid", window}, &pid));
    ASSERT_EQ(kill(std::stoi(pid), signal), 0);
}

TEST(SetupDialogExit, EndsWithTheRightCodeForEveryWayOut) {
    const std::vector<std::string> oneMode = {"--modes", "1920x1080x32@60", "--desktop", "1920x1080"};
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void(const std::string& window)> act;
        bool withDisplay;
        int exitCode;
        const char* out; // what the driver prints, "" when prepareSettings did not return
        const char* err; // part of standard error, "" for none expected
    };
    const Case cases[] = {
        {"Enter starts", oneMode, [](const std::string&) { pressKeys({"Return"}); }, true, 0,
         "started window=1920x1080 fps=60 fullscreen=1 ontop=1 touch=0\n", ""},
        {"Esc quits", oneMode, [](const std::string&) { pressKeys({"Escape"}); }, true, 0, "", ""},
        {"Enter on Quit quits", oneMode,
         [](const std::string&) {
             pressKeys({"Tab", "Return"});
         },
         true, 0, "", ""},
        {"closing the window quits", oneMode, [](const std::string& window) { dialogtest::requestClose(window); }, true,
         0, "", ""},
        {"Start! with an empty list quits",
         {"--modes", "none", "--desktop", "1920x1080"},
         [](const std::string&) { pressKeys({"Return"}); },
         true,
         0,
         "",
         ""},
        // Typing over the Resolution text leaves no mode selected, as in any editable combo box.
        {"Start! after typing a resolution quits", oneMode,
         [](const std::string&) {
             pressKeys({"Tab", "Tab", "ctrl+a", "1", "Return"});
         },
         true, 0, "", ""},
        {"no display", oneMode, nullptr, false, 1, "", "prepareSettings(): Can't create dialog box!"},
        // A termination signal closes the dialog as Quit does; the code says which signal.
        {"SIGTERM ends it", oneMode, [](const std::string& window) { signalOwner(window, SIGTERM); }, true, 143, "",
         ""},
        {"SIGINT ends it", oneMode, [](const std::string& window) { signalOwner(window, SIGINT); }, true, 130, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dialogtest::DriverRun run = dialogtest::runDriver(c.args, c.act, c.withDisplay);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.out, c.out);
        if (*c.err != '\0') {
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        }
    }
}

} // namespace
