// Runs the whole demo with a settings function: the shipped entry hands in the setup dialog,
// tests hand in fixed settings. Returns the process's exit code.
#pragma once

#include "kit/app/App.h"

// Without `warmUp` setup skips its warm-up (for the tests and benchmarks that compare with it).
int runDemo(const kit::app::SettingsFn& prepareSettings, const kit::app::LaunchHooks& hooks = kit::app::LaunchHooks(),
            bool warmUp = true);
