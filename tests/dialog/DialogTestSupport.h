// Helpers for the setup dialog's tests: finding its controls, reading their state, and working it
// as a viewer would through the X server (real pointer and key events via xdotool). They run on
// the X server that the test's wrapper started; nothing here stands in for GTK or the server.
#pragma once

#include "kit/app/Settings.h"
#include "kit/sys/DisplayModes.h"
#include "tests/support/XTools.h"

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace dialogtest {

// The X helpers every window test shares.
using xtools::hasWindowState;
using xtools::requestClose;
using xtools::waitFor;
using xtools::waitForWindow;
using xtools::xdotool;

// The setup dialog's toplevel window, or nullptr when none exists.
GtkWidget* findDialogWindow();

// The control with this template id inside the dialog (internal children included).
GtkWidget* control(GtkWidget* dialog, const char* id);

// The texts of a combo box's items, in list order, and the text its entry shows.
std::vector<std::string> comboItems(GtkWidget* combo);
std::string comboText(GtkWidget* combo);

// The label of the checked aspect radio ("4:3", "5:4", "16:9", "16:10"), or "" when none is.
std::string checkedAspect(GtkWidget* dialog);

// Runs GTK's events until done() holds or timeoutMs passes; returns done().
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = xtools::kPatienceMs);

// Moves the pointer to the middle of the widget and clicks the left button.
void click(GtkWidget* widget);

// Presses keys on whatever window has the keyboard ("Tab", "Return", "space", ...).
void pressKeys(const std::vector<std::string>& keys);

// Runs prepareSettings in this process; act works the dialog once it is on screen and has the
// keyboard. A dialog that ends the process instead of returning fails the test run.
void runPrepareSettings(kit::app::Settings* settings, const std::function<void(GtkWidget* dialog)>& act);

// Resets the dialog's results to their values at program start.
void resetDialogResults();

// A mode at 32 bits.
kit::sys::DisplayMode mode(uint32_t width, uint32_t height, uint32_t refreshRate, uint32_t bitsPerPixel = 32);

// One run of a program in a child process.
struct DriverRun {
    int exitCode = -1; // -1 when it had to be killed
    std::string out;
    std::string err;
};

// Starts the driver with these arguments; when act is given, waits until the dialog is on screen
// and has the keyboard and calls act with its X window id. Waits for the driver to end.
DriverRun runDriver(const std::vector<std::string>& args, const std::function<void(const std::string& window)>& act,
                    bool withDisplay = true);

// The same for any program that opens the dialog, such as the demo itself.
DriverRun runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::function<void(const std::string& window)>& act, bool withDisplay = true);

} // namespace dialogtest
