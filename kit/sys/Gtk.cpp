#include "kit/sys/Gtk.h"

#include <gtk/gtk.h>

namespace kit::sys {

bool startGtk() {
    // GTK can be started once only: a failed start is not tried again.
    static const bool sStarted = [] {
        gtk_disable_setlocale();
        return gtk_init_check(nullptr, nullptr) != FALSE;
    }();
    return sStarted;
}

void settleGtk() {
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
}

} // namespace kit::sys
