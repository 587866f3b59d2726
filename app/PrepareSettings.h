// The settings function: asks the viewer for the screen mode before the window exists.
#pragma once

#include "kit/app/Settings.h"

// Runs the setup dialog and fills the settings from it. Returns only after Start! with a mode
// selected; Quit, Esc, closing the dialog or Start! with nothing selected end the process with
// code 0, and a dialog that cannot be created ends it with code 1 after saying so.
void prepareSettings(kit::app::Settings* settings);
