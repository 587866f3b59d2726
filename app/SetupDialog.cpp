// The setup dialog: building it from the linked template, laying it out in dialog units, the
// handlers of its controls and the event loop that runs until it is destroyed or a termination signal
// arrives. Music ON, Loop, the
// Mode list and the aspect radios only work as controls; nothing reads them.
#include "app/SetupDialog.h"

#include "kit/sys/Gtk.h"
#include "kit/sys/Termination.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

// Generated C without its own linkage guard.
extern "C" {
#include "app/setup_dialog_resource.h"
}

#include <cstdio>
#include <string>

kit::sys::DisplayMode gDisplayModes[kDisplayModeSlots];
int gScreenWidth = 0;
int gScreenHeight = 0;
int gRefreshRate = 0;
bool gFullscreen = true;
bool gVSync = true;
bool gStarted = false;

namespace {

const char* const kTemplatePath = "/torvik/dialog/setup_dialog.ui";
const char* const kStylePath = "/torvik/dialog/setup_dialog.css";

// The controls the handlers work with, valid from creation until the dialog is destroyed.
struct Controls {
    GtkWidget* window = nullptr;
    GtkComboBoxText* resolution = nullptr;
    GtkComboBoxText* mode = nullptr;
    GtkToggleButton* fullscreen = nullptr;
    GtkToggleButton* vsync = nullptr;
    GtkToggleButton* music = nullptr;
    GtkToggleButton* loop = nullptr;
    GtkToggleButton* aspect4x3 = nullptr;
    GtkToggleButton* aspect5x4 = nullptr;
    GtkToggleButton* aspect16x9 = nullptr;
    GtkToggleButton* aspect16x10 = nullptr;
    GtkToggleButton* aspectNone = nullptr;
    GtkWidget* start = nullptr;
};

Controls sControls;
bool sClosed = false;

bool isModeAccepted(const kit::sys::DisplayMode& mode) {
    return mode.refreshRate >= 59u && mode.bitsPerPixel >= 32u && (mode.width >= 1024u || mode.height >= 768u);
}

std::string modeText(const kit::sys::DisplayMode& mode) {
    char text[256] = {};
    std::snprintf(text, sizeof text, "%d x %d @ %d Hz", static_cast<int>(mode.width), static_cast<int>(mode.height),
                  static_cast<int>(mode.refreshRate));
    return text;
}

// The radio that shows a mode's aspect, or nullptr when its ratio is below every threshold.
GtkToggleButton* aspectRadioFor(const kit::sys::DisplayMode& mode) {
    const float ratio = static_cast<float>(mode.width) / static_cast<float>(mode.height);
    if (ratio >= 1.7f) {
        return sControls.aspect16x9;
    }
    if (ratio >= 1.6f) {
        return sControls.aspect16x10;
    }
    if (ratio >= 1.333f) {
        return sControls.aspect4x3;
    }
    if (ratio >= 1.25f) {
        return sControls.aspect5x4;
    }
    return nullptr;
}

void checkAspectRadio(int listIndex) {
    if (GtkToggleButton* radio = aspectRadioFor(gDisplayModes[listIndex])) {
        gtk_toggle_button_set_active(radio, TRUE);
    }
}

// Scans the display's modes into gDisplayModes and the Resolution list; returns how many it kept.
// A rejected mode's slot is taken by the next mode number.
int fillResolutionList() {
    int count = 0;
    for (int modeNum = 0; modeNum < kDisplayModeSlots; ++modeNum) {
        kit::sys::DisplayMode& mode = gDisplayModes[count];
        mode = kit::sys::DisplayMode();
        if (!kit::sys::enumDisplaySettings(modeNum, &mode)) {
            break;
        }
        if (isModeAccepted(mode)) {
            gtk_combo_box_text_append_text(sControls.resolution, modeText(mode).c_str());
            ++count;
        }
    }
    return count;
}

// Selects the first listed mode of the desktop's size, or else the first listed mode, so that
// Start! runs the demo whenever the list has anything in it.
void preselectDesktopMode(int count) {
    const glm::ivec2 desktop = kit::sys::getDesktopSize();
    int selected = count > 0 ? 0 : -1;
    for (int i = 0; i < count; ++i) {
        if (gDisplayModes[i].width == static_cast<uint32_t>(desktop.x) &&
            gDisplayModes[i].height == static_cast<uint32_t>(desktop.y)) {
            selected = i;
            break;
        }
    }
    if (selected >= 0) {
        gtk_combo_box_set_active(GTK_COMBO_BOX(sControls.resolution), selected);
        checkAspectRadio(selected);
    }
}

// What the dialog shows when it opens; no handler runs for these changes.
void initDialog() {
    preselectDesktopMode(fillResolutionList());
    for (const char* text : {"Fast", "Normal", "Nice"}) {
        gtk_combo_box_text_append_text(sControls.mode, text);
    }
    gtk_combo_box_set_active(GTK_COMBO_BOX(sControls.mode), 2);
    gtk_toggle_button_set_active(sControls.fullscreen, gFullscreen);
    gtk_toggle_button_set_active(sControls.vsync, gVSync);
    gtk_toggle_button_set_active(sControls.music, TRUE);
    gtk_toggle_button_set_active(sControls.loop, FALSE);
}

void destroyDialog() {
    if (sControls.window != nullptr) {
        gtk_widget_destroy(sControls.window);
    }
}

// Start!, also Enter while no other push button has the keyboard.
void onStartClicked(GtkButton*, gpointer) {
    const int index = gtk_combo_box_get_active(GTK_COMBO_BOX(sControls.resolution));
    if (index >= 0) {
        gScreenWidth = static_cast<int>(gDisplayModes[index].width);
        gScreenHeight = static_cast<int>(gDisplayModes[index].height);
        if (gVSync) {
            gRefreshRate = static_cast<int>(gDisplayModes[index].refreshRate);
        }
        gStarted = true;
    }
    destroyDialog();
}

// Quit, also Esc.
void onQuitClicked(GtkButton*, gpointer) {
    destroyDialog();
}

// Anything the Resolution list reports brings the aspect radios in line with its selection.
void updateAspectRadios() {
    gtk_toggle_button_set_active(sControls.aspectNone, TRUE);
    const int index = gtk_combo_box_get_active(GTK_COMBO_BOX(sControls.resolution));
    if (index >= 0) {
        checkAspectRadio(index);
    }
}

void onResolutionChanged(GtkComboBox*, gpointer) {
    updateAspectRadios();
}

void onResolutionPopup(GObject*, GParamSpec*, gpointer) {
    updateAspectRadios();
}

gboolean onResolutionFocus(GtkWidget*, GdkEvent*, gpointer) {
    updateAspectRadios();
    return FALSE;
}

void onFullscreenToggled(GtkToggleButton* box, gpointer) {
    gFullscreen = gtk_toggle_button_get_active(box) != FALSE;
}

void onVSyncToggled(GtkToggleButton* box, gpointer) {
    gVSync = gtk_toggle_button_get_active(box) != FALSE;
}

// Esc quits from anywhere in the dialog; Enter is the window's default button.
gboolean onDialogKeyPress(GtkWidget*, GdkEventKey* event, gpointer) {
    if (event->keyval == GDK_KEY_Escape) {
        onQuitClicked(nullptr, nullptr);
        return TRUE;
    }
    return FALSE;
}

// Closing through the window manager destroys the dialog like Quit.
gboolean onDialogDelete(GtkWidget*, GdkEvent*, gpointer) {
    destroyDialog();
    return TRUE;
}

// Only wakes the dialog's loop, which then sees the signal; the watch stays until the loop has ended.
gboolean onTerminationSignal(gint, GIOCondition, gpointer) {
    return G_SOURCE_CONTINUE;
}

void onDialogDestroy(GtkWidget*, gpointer) {
    sControls = Controls();
    sClosed = true;
}

struct BaseUnits {
    int x;
    int y;
};

// The font's average character width (over the Latin letters, rounded as the dialog manager does)
// and its height in pixels.
BaseUnits dialogBaseUnits(GtkWidget* window) {
    PangoContext* context = gtk_widget_get_pango_context(window);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
    int lettersWidth = 0;
    pango_layout_get_pixel_size(layout, &lettersWidth, nullptr);
    g_object_unref(layout);
    PangoFontMetrics* metrics =
        pango_context_get_metrics(context, pango_context_get_font_description(context), nullptr);
    const int height =
        PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics));
    pango_font_metrics_unref(metrics);
    return {(lettersWidth / 26 + 1) / 2, height};
}

int toPixels(int units, int base, int unitsPerBase) {
    return units < 0 ? units : (units * base + unitsPerBase / 2) / unitsPerBase;
}

// Turns the template's dialog units into pixels: each control's place and size, and the client area.
void layOutInDialogUnits(GtkWidget* window, GtkFixed* client) {
    const BaseUnits base = dialogBaseUnits(window);
    auto resize = [&base](GtkWidget* widget) {
        int width = -1;
        int height = -1;
        gtk_widget_get_size_request(widget, &width, &height);
        gtk_widget_set_size_request(widget, toPixels(width, base.x, 4), toPixels(height, base.y, 8));
    };
    resize(GTK_WIDGET(client));
    GList* children = gtk_container_get_children(GTK_CONTAINER(client));
    for (GList* it = children; it != nullptr; it = it->next) {
        GtkWidget* child = GTK_WIDGET(it->data);
        int x = 0;
        int y = 0;
        gtk_container_child_get(GTK_CONTAINER(client), child, "x", &x, "y", &y, nullptr);
        gtk_fixed_move(client, child, toPixels(x, base.x, 4), toPixels(y, base.y, 8));
        resize(child);
    }
    g_list_free(children);
}

// A combo box with an entry is one tab stop: its arrow button takes no keyboard focus.
void keepArrowOutOfTabOrder(GtkWidget* widget, gpointer) {
    if (GTK_IS_TOGGLE_BUTTON(widget)) {
        gtk_widget_set_can_focus(widget, FALSE);
    } else if (GTK_IS_CONTAINER(widget) && !GTK_IS_ENTRY(widget)) {
        gtk_container_forall(GTK_CONTAINER(widget), keepArrowOutOfTabOrder, nullptr);
    }
}

// Tab goes through the controls in template order, as the dialog manager does; the radios are no
// tab stops.
void setTabOrder(GtkFixed* client) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(client));
    GList* chain = nullptr;
    for (GList* it = children; it != nullptr; it = it->next) {
        if (GTK_IS_COMBO_BOX(it->data)) {
            gtk_container_forall(GTK_CONTAINER(it->data), keepArrowOutOfTabOrder, nullptr);
            chain = g_list_append(chain, it->data);
        } else if (gtk_widget_get_can_focus(GTK_WIDGET(it->data))) {
            chain = g_list_append(chain, it->data);
        }
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(client), chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(chain);
    g_list_free(children);
}

void applyDialogStyle() {
    static bool sApplied = false;
    if (sApplied) {
        return;
    }
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_resource(provider, kStylePath);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
    sApplied = true;
}

void addHandlers(GtkBuilder* builder) {
    gtk_builder_add_callback_symbols(
        builder, "onStartClicked", G_CALLBACK(onStartClicked), "onQuitClicked", G_CALLBACK(onQuitClicked),
        "onResolutionChanged", G_CALLBACK(onResolutionChanged), "onResolutionPopup", G_CALLBACK(onResolutionPopup),
        "onResolutionFocus", G_CALLBACK(onResolutionFocus), "onFullscreenToggled", G_CALLBACK(onFullscreenToggled),
        "onVSyncToggled", G_CALLBACK(onVSyncToggled), "onDialogKeyPress", G_CALLBACK(onDialogKeyPress),
        "onDialogDelete", G_CALLBACK(onDialogDelete), "onDialogDestroy", G_CALLBACK(onDialogDestroy), nullptr);
}

GtkWidget* controlOf(GtkBuilder* builder, const char* id) {
    return GTK_WIDGET(gtk_builder_get_object(builder, id));
}

GtkToggleButton* toggleOf(GtkBuilder* builder, const char* id) {
    return GTK_TOGGLE_BUTTON(controlOf(builder, id));
}

} // namespace

GtkWidget* createSetupDialog() {
    if (!kit::sys::startGtk()) {
        return nullptr;
    }
    static bool sResourceRegistered = false;
    if (!sResourceRegistered) {
        setup_dialog_register_resource();
        sResourceRegistered = true;
    }
    GtkBuilder* builder = gtk_builder_new();
    GError* error = nullptr;
    if (gtk_builder_add_from_resource(builder, kTemplatePath, &error) == 0) {
        std::fprintf(stderr, "setup dialog template: %s\n", error->message);
        g_error_free(error);
        g_object_unref(builder);
        return nullptr;
    }
    applyDialogStyle();

    Controls controls;
    controls.window = controlOf(builder, "setupDialog");
    controls.resolution = GTK_COMBO_BOX_TEXT(controlOf(builder, "resolution"));
    controls.mode = GTK_COMBO_BOX_TEXT(controlOf(builder, "mode"));
    controls.fullscreen = toggleOf(builder, "fullscreen");
    controls.vsync = toggleOf(builder, "vsync");
    controls.music = toggleOf(builder, "music");
    controls.loop = toggleOf(builder, "loop");
    controls.aspect4x3 = toggleOf(builder, "aspect4x3");
    controls.aspect5x4 = toggleOf(builder, "aspect5x4");
    controls.aspect16x9 = toggleOf(builder, "aspect16x9");
    controls.aspect16x10 = toggleOf(builder, "aspect16x10");
    controls.aspectNone = toggleOf(builder, "aspectNone");
    controls.start = controlOf(builder, "start");
    sControls = controls;
    sClosed = false;

    GtkFixed* client = GTK_FIXED(controlOf(builder, "client"));
    layOutInDialogUnits(sControls.window, client);
    setTabOrder(client);
    gtk_window_set_keep_above(GTK_WINDOW(sControls.window), TRUE);
    gtk_toggle_button_set_active(sControls.aspectNone, TRUE);
    initDialog();

    addHandlers(builder);
    gtk_builder_connect_signals(builder, nullptr);
    g_object_unref(builder);
    return sControls.window;
}

void runSetupDialog(GtkWidget* dialog) {
    gtk_widget_grab_focus(sControls.start);
    gtk_widget_show(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
    // A termination signal closes the dialog as Quit would; the watch wakes the loop when one arrives.
    const guint watch = kit::sys::terminationFd() != -1
                            ? g_unix_fd_add(kit::sys::terminationFd(), G_IO_IN, onTerminationSignal, nullptr)
                            : 0;
    while (!sClosed && kit::sys::terminationSignal() == 0) {
        gtk_main_iteration();
    }
    if (watch != 0) {
        g_source_remove(watch);
    }
    destroyDialog();
    // The application shell opens its own window next: let the display see this one go first.
    kit::sys::settleGtk();
}
