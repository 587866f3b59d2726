// The settings function handed to the application shell. It does not touch the display mode:
// the chosen mode gives only the window's size and, with V-Sync ticked, the frame rate.
#include "app/PrepareSettings.h"

#include "app/SetupDialog.h"
#include "kit/sys/MessageBox.h"
#include "kit/sys/Termination.h"

#include <cstdlib>

void prepareSettings(kit::app::Settings* settings) {
    GtkWidget* dialog = createSetupDialog();
    if (dialog == nullptr) {
        kit::sys::messageBox("Can't create dialog box!", "prepareSettings()", kit::sys::BoxStacking::KeptAbove);
        std::exit(1);
    }
    runSetupDialog(dialog);
    // A termination signal ends the program here as Quit does, with the code that tells why.
    if (kit::sys::terminationSignal() != 0) {
        std::exit(kit::sys::terminationExitCode());
    }
    if (!gStarted) {
        std::exit(0);
    }
    settings->setWindowSize(gScreenWidth, gScreenHeight);
    // Without V-Sync the shell keeps its own pacing (60 frames per second).
    if (gVSync) {
        settings->setFrameRate(static_cast<float>(gRefreshRate));
    }
    settings->setFullScreen(gFullscreen, kit::app::FullScreenOptions());
    settings->setMultiTouchEnabled(false);
    settings->setAlwaysOnTop(true);
}
