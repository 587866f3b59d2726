// SIGTERM and SIGINT as requests to end: the handlers only note the signal, and every loop of the program
// (the setup dialog's, a message box's, the frame loop) sees it and ends in order. Nothing here ends the
// process itself, except a second signal while the first is being honoured.
#pragma once

namespace kit::sys {

// Installs the handlers. Call once on the main thread, before SDL or GTK start (SDL keeps handlers it finds).
void watchTerminationSignals();

// The signal that asked the program to end (SIGTERM or SIGINT), or 0.
int terminationSignal();

// A descriptor that becomes readable when the signal arrives and stays readable from then on, for loops that
// wait on descriptors (GLib's); -1 before watchTerminationSignals.
int terminationFd();

// The exit code of a program that ends because of the signal: 128 + its number, as a shell reports it.
int terminationExitCode();

} // namespace kit::sys
