// kit::sys's message box as a viewer meets it on a real X server (Xvfb): a modal GTK message
// dialog titled with the caption, showing the text, the error icon and one OK button, kept above
// other windows only when asked or while a window of the program is kept above; it holds the
// caller until OK, Enter, Esc or the window manager's close ends it, and it is gone from the
// display when the call returns.
#include "kit/sys/MessageBox.h"
#include "tests/support/XTools.h"

// GoogleTest before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the viewer sees of an open box.
struct Seen {
    bool found = false;
    std::string title;
    std::vector<std::string> labels;  // visible texts
    std::vector<std::string> icons;   // icon names of visible images
    std::vector<std::string> buttons; // labels of visible buttons
    bool modal = false;
    bool keptAbove = false;
    std::string xid;
};

void collect(GtkWidget* widget, gpointer data) {
    auto* seen = static_cast<Seen*>(data);
    if (!gtk_widget_get_visible(widget)) {
        return;
    }
    if (GTK_IS_BUTTON(widget)) {
        const char* label = gtk_button_get_label(GTK_BUTTON(widget));
        seen->buttons.emplace_back(label != nullptr ? label : "");
        return;
    }
    if (GTK_IS_LABEL(widget)) {
        seen->labels.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    } else if (GTK_IS_IMAGE(widget) && gtk_image_get_storage_type(GTK_IMAGE(widget)) == GTK_IMAGE_ICON_NAME) {
        const char* name = nullptr;
        gtk_image_get_icon_name(GTK_IMAGE(widget), &name, nullptr);
        seen->icons.emplace_back(name != nullptr ? name : "");
    }
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(GTK_CONTAINER(widget), collect, data);
    }
}

// The mapped toplevel with this title that has the keyboard, or nullptr.
GtkWidget* boxWithKeyboard(const char* title) {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next) {
        GtkWindow* window = GTK_WINDOW(it->data);
        const char* t = gtk_window_get_title(window);
        if (t != nullptr && std::string(t) == title && gtk_widget_get_mapped(GTK_WIDGET(window)) &&
            gtk_window_has_toplevel_focus(window)) {
            found = GTK_WIDGET(window);
        }
    }
    g_list_free(windows);
    return found;
}

using CloseFn = std::function<void(const Seen& box)>;

struct Job {
    const char* caption;
    CloseFn close;
    Seen seen;
    bool closing = false;
};

// Shows a box; once it is on screen with the keyboard, records what it shows and closes it with
// `close`, as a viewer would. Returns what was seen and what standard error got.
Seen showAndClose(const char* text, const char* caption, kit::sys::BoxStacking stacking, const CloseFn& close,
                  std::string* err) {
    Job job{caption, close, Seen(), false};
    const guint watch = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            auto* pending = static_cast<Job*>(data);
            GtkWidget* box = boxWithKeyboard(pending->caption);
            if (box == nullptr) {
                return G_SOURCE_CONTINUE;
            }
            pending->seen.found = true;
            pending->seen.title = gtk_window_get_title(GTK_WINDOW(box));
            pending->seen.modal = gtk_window_get_modal(GTK_WINDOW(box));
            pending->seen.xid = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(box)));
            pending->seen.keptAbove = xtools::hasWindowState(pending->seen.xid, "_NET_WM_STATE_ABOVE");
            gtk_container_forall(GTK_CONTAINER(box), collect, &pending->seen);
            pending->closing = true;
            pending->close(pending->seen);
            return G_SOURCE_REMOVE;
        },
        &job);
    const guint watchdog = xtools::startWatchdog("the message box");
    testing::internal::CaptureStderr();
    kit::sys::messageBox(text, caption, stacking);
    *err = testing::internal::GetCapturedStderr();
    g_source_remove(watchdog);
    if (!job.closing) {
        g_source_remove(watch);
        ADD_FAILURE() << "the box returned before anyone closed it";
    }
    return job.seen;
}

bool contains(const std::vector<std::string>& items, const std::string& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

void clickOk(const Seen&) {
    GtkWidget* ok = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next) {
        if (GTK_IS_DIALOG(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data))) {
            ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(it->data), GTK_RESPONSE_OK);
        }
    }
    g_list_free(windows);
    ASSERT_NE(ok, nullptr);
    GtkAllocation allocation;
    gtk_widget_get_allocation(ok, &allocation);
    int x = 0, y = 0, originX = 0, originY = 0;
    gtk_widget_translate_coordinates(ok, gtk_widget_get_toplevel(ok), allocation.width / 2, allocation.height / 2, &x,
                                     &y);
    gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(ok)), &originX, &originY);
    ASSERT_TRUE(xtools::xdotool({"mousemove", std::to_string(originX + x), std::to_string(originY + y), "click", "1"}));
}

class MessageBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under tests/support/with-x"; }
};

TEST_F(MessageBoxTest, ShowsCaptionTextErrorIconAndOneOkButtonAndWaitsForEachWayToClose) {
    struct Case {
        const char* name;
        CloseFn close;
    };
    const Case cases[] = {
        {"OK clicked", clickOk},
        {"Enter", [](const Seen& box) { EXPECT_TRUE(xtools::pressKeysOn(box.xid, {"Return"})); }},
        {"Esc", [](const Seen& box) { EXPECT_TRUE(xtools::pressKeysOn(box.xid, {"Escape"})); }},
        {"the window manager's close", [](const Seen& box) { xtools::requestClose(box.xid); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        const Seen seen = showAndClose("Can't init BASS!", "Error", kit::sys::BoxStacking::Ordinary, c.close, &err);
        ASSERT_TRUE(seen.found) << "no box with the keyboard appeared";
        EXPECT_EQ(seen.title, "Error");
        EXPECT_TRUE(contains(seen.labels, "Can't init BASS!"));
        EXPECT_EQ(seen.icons, std::vector<std::string>{"dialog-error"});
        EXPECT_TRUE(gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), "dialog-error"))
            << "the icon cannot be drawn";
        EXPECT_EQ(seen.buttons, std::vector<std::string>{"_OK"});
        EXPECT_TRUE(seen.modal);
        EXPECT_FALSE(seen.keptAbove);
        EXPECT_EQ(err, "Error: Can't init BASS!\n");
        EXPECT_TRUE(xtools::findWindows("Error").empty()) << "the box is still on the display";
    }
}

TEST_F(MessageBoxTest, TopmostBoxIsKeptAboveOtherWindows) {
    std::string err;
    const Seen seen = showAndClose(
        "Can't create dialog box!", "prepareSettings()", kit::sys::BoxStacking::KeptAbove,
        [](const Seen& box) { EXPECT_TRUE(xtools::pressKeysOn(box.xid, {"Return"})); }, &err);
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.keptAbove);
    EXPECT_TRUE(contains(seen.labels, "Can't create dialog box!"));
    EXPECT_EQ(err, "prepareSettings(): Can't create dialog box!\n");
}

// The shell says when its window that is kept above opens and closes: boxes shown in between are
// kept above too, still modal and still waiting for the viewer; before and after they are not.
TEST_F(MessageBoxTest, WhileAWindowKeptAboveIsOpenEveryBoxIsKeptAbove) {
    const bool windowOpen[] = {true, false};
    for (const bool open : windowOpen) {
        SCOPED_TRACE(open ? "window open" : "window closed");
        kit::sys::setKeptAboveWindowOpen(open);
        std::string err;
        const Seen seen = showAndClose(
            "Can't init BASS!", "Error", kit::sys::BoxStacking::Ordinary,
            [](const Seen& box) { EXPECT_TRUE(xtools::pressKeysOn(box.xid, {"Escape"})); }, &err);
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.keptAbove, open);
        EXPECT_TRUE(seen.modal);
        EXPECT_EQ(err, "Error: Can't init BASS!\n");
    }
}

} // namespace
