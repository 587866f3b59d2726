// Message boxes as GTK message dialogs; standard error always gets the same words first, so a
// viewer who started the demo from a terminal, a log, or a machine with no display sees them too.
#include "kit/sys/MessageBox.h"

#include "kit/sys/Gtk.h"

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

// Shows the box with the keyboard and waits until OK, Enter, Esc or the window manager closes it.
void runBox(GtkWidget* box) {
    gtk_window_present(GTK_WINDOW(box));
    gtk_dialog_run(GTK_DIALOG(box));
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
    // With no display standard error is the whole report, and nothing waits for a person.
    if (startGtk()) {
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
