// The setup dialog that asks the viewer for the screen mode at every start, and the results it
// leaves behind for prepareSettings. The dialog is built from the template linked into the
// program; it changes no display mode and stores nothing between runs.
#pragma once

#include "kit/sys/DisplayModes.h"

typedef struct _GtkWidget GtkWidget;

// How many display modes the dialog asks for; modes numbered beyond are never listed.
constexpr int kDisplayModeSlots = 256;

// Results of the dialog, written by its handlers and read by prepareSettings once it has closed.
// gDisplayModes holds the accepted modes in the order of the Resolution list.
extern kit::sys::DisplayMode gDisplayModes[kDisplayModeSlots];
extern int gScreenWidth;
extern int gScreenHeight;
extern int gRefreshRate; // the chosen mode's rate when V-Sync was ticked at Start!, else 0
extern bool gFullscreen;
extern bool gVSync;
extern bool gStarted;

// Builds the dialog from its template and fills its lists and boxes, hidden. Returns nullptr when
// no display can be opened or the template cannot be built.
GtkWidget* createSetupDialog();

// Shows the dialog, gives it the keyboard and runs its events until it has been destroyed; returns
// with the window gone from the display and no events left behind.
void runSetupDialog(GtkWidget* dialog);
