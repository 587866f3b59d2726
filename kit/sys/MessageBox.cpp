// Message boxes as GTK message dialogs; standard error always gets the same words first, so a
// viewer who started the demo from a terminal, a log, or a machine with no display sees them too.
#include "kit/sys/MessageBox.h"

#include "kit/sys/Gtk.h"
#include "kit/sys/Termination.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cstdio>

namespace kit::sys {

namespace {

MessageBoxHandler& handler() {
    static MessageBoxHandler sHandler;
    return sHandler;
}

bool sKeptAboveWindowOpen = false;

GtkWidget* createBox(const char* text, const char* caption, BoxStacking stacking) {
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(box), caption);
    // GTK 3 no longer shows a message dialog's icon by default; the error icon is part of the box.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(box), icon);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_show(icon);
    gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(box), stacking == BoxStacking::KeptAbove || sKeptAboveWindowOpen);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    return box;
}

// Once the box is on the screen it takes the keyboard itself: without a window manager nobody else gives
// it, and the keyboard would stay on the demo's window (full screen, often), where Enter and Esc do nothing.
gboolean onBoxMapped(GtkWidget* box, GdkEvent*, gpointer) {
    gdk_window_focus(gtk_widget_get_window(box), GDK_CURRENT_TIME);
    return FALSE;
}

// A termination signal closes the box as OK would.
struct SignalWatch {
    GtkWidget* box;
    bool fired;
};

gboolean onTerminationSignal(gint, GIOCondition, gpointer data) {
    auto* watch = static_cast<SignalWatch*>(data);
    watch->fired = true;
    gtk_dialog_response(GTK_DIALOG(watch->box), GTK_RESPONSE_OK);
    return G_SOURCE_REMOVE;
}

// Shows the box with the keyboard and waits until OK, Enter, Esc, the window manager or a termination
// signal closes it.
void runBox(GtkWidget* box) {
    g_signal_connect(box, "map-event", G_CALLBACK(onBoxMapped), nullptr);
    SignalWatch watch{box, false};
    const guint source =
        terminationFd() != -1 ? g_unix_fd_add(terminationFd(), G_IO_IN, onTerminationSignal, &watch) : 0;
    gtk_window_present(GTK_WINDOW(box));
    gtk_dialog_run(GTK_DIALOG(box));
    if (source != 0 && !watch.fired) {
        g_source_remove(source);
    }
    gtk_widget_destroy(box);
    settleGtk();
}

} // namespace

void messageBox(const char* text, const char* caption, BoxStacking stacking) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (handler()) {
        handler()(text, caption, stacking);
        return;
    }
    // With no display standard error is the whole report, and nothing waits for a person; nor once the
    // program has been asked to end.
    if (terminationSignal() == 0 && startGtk()) {
        runBox(createBox(text, caption, stacking));
    }
}

void setKeptAboveWindowOpen(bool open) {
    sKeptAboveWindowOpen = open;
}

void setMessageBoxHandler(MessageBoxHandler h) {
    handler() = std::move(h);
}

} // namespace kit::sys
