// The setup dialog as it opens and as its controls are worked: which modes it lists and how,
// which one it preselects, the aspect radios, the initial boxes, its layout in dialog units and
// what it asks of the window manager. Runs on Xvfb with mode lists handed in through kit::sys.
#include "app/SetupDialog.h"
#include "tests/dialog/DialogTestSupport.h"

// GoogleTest before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <gdk/gdkx.h>

#include <algorithm>
#include <clocale>
#include <cstring>

namespace {

using dialogtest::checkedAspect;
using dialogtest::comboItems;
using dialogtest::comboText;
using dialogtest::control;
using dialogtest::mode;
using kit::sys::DisplayMode;

// The fixture holds at most one open dialog, in mDialog. Tests that open several destroy it and
// set mDialog to nullptr themselves, so TearDown does not destroy it a second time.
class SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override { dialogtest::resetDialogResults(); }
    void TearDown() override {
        if (mDialog != nullptr) {
            gtk_widget_destroy(mDialog);
            // Runs GTK's pending events until none are left, so the destroyed dialog is fully gone
            // before the next test starts.
            dialogtest::pumpUntil([] { return !gtk_events_pending(); });
        }
        kit::sys::setDisplayModeSource(std::nullopt);
    }

    // Installs the mode list and desktop size before createSetupDialog reads them. mDialog is
    // overwritten without being destroyed, so a previous dialog must be destroyed first. The
    // default 0 x 0 desktop matches no mode used here.
    GtkWidget* open(const std::vector<DisplayMode>& modes, glm::ivec2 desktop = {0, 0}) {
        kit::sys::setDisplayModeSource(kit::sys::DisplayModeSource{modes, desktop});
        mDialog = createSetupDialog();
        EXPECT_NE(mDialog, nullptr);
        return mDialog;
    }

    // Puts the dialog on screen with the keyboard, as prepareSettings does, without its loop.
    void show() {
        gtk_widget_show(mDialog);
        gtk_window_present(GTK_WINDOW(mDialog));
        // Keys and clicks only reach the dialog once it is mapped and has focus, so this waits for
        // both.
        ASSERT_TRUE(dialogtest::pumpUntil(
            [this] { return gtk_widget_get_mapped(mDialog) && gtk_window_has_toplevel_focus(GTK_WINDOW(mDialog)); }));
    }

    GtkWidget* resolution() { return control(mDialog, "resolution"); }
    // Works only on the check and radio boxes, because it casts to a toggle button.
    bool ticked(const char* id) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control(mDialog, id))); }

    GtkWidget* mDialog = nullptr;
};

TEST_F(SetupDialogTest, ListsTheModesThatPassTheFilterAsText) {
    struct Case {
        DisplayMode mode;
        const char* text; // nullptr: not listed
    };
    // The cases pin down the filter. The rate must be at least 59, and 0 is rejected. 16 and 24
    // bits are rejected, while 64 is accepted. The width must be at least 1024 or the height at
    // least 768: 1024 x 600 passes on width, 800 x 768 on height, and 1000 x 700 and 1023 x 767
    // fail both. Duplicates are listed twice.
    const Case cases[] = {
        {mode(1024, 768, 59), "1024 x 768 @ 59 Hz"},
        {mode(1024, 768, 58), nullptr},
        {mode(1024, 768, 0), nullptr},
        {mode(1024, 768, 60, 24), nullptr},
        {mode(1024, 768, 60, 16), nullptr},
        {mode(1024, 768, 60, 64), "1024 x 768 @ 60 Hz"},
        {mode(1024, 600, 60), "1024 x 600 @ 60 Hz"},
        {mode(800, 768, 60), "800 x 768 @ 60 Hz"},
        {mode(1000, 700, 60), nullptr},
        {mode(1023, 767, 75), nullptr},
        {mode(1920, 1080, 144), "1920 x 1080 @ 144 Hz"},
        {mode(1280, 1024, 75), "1280 x 1024 @ 75 Hz"},
        {mode(1280, 1024, 75), "1280 x 1024 @ 75 Hz"},
        // The filter compares unsigned; the text prints signed, as the list always has.
        {mode(1024, 768, 0xFFFFFFFFu), "1024 x 768 @ -1 Hz"},
    };
    std::vector<DisplayMode> modes;
    std::vector<std::string> texts;
    std::vector<DisplayMode> accepted;
    for (const Case& c : cases) {
        modes.push_back(c.mode);
        if (c.text != nullptr) {
            texts.push_back(c.text);
            accepted.push_back(c.mode);
        }
    }
    open(modes);
    // The items keep the order of the handed-in list, with the rejected modes left out.
    EXPECT_EQ(comboItems(resolution()), texts);
    for (size_t i = 0; i < accepted.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        // Item i of the Resolution list must correspond to gDisplayModes[i], field by field.
        EXPECT_EQ(gDisplayModes[i].width, accepted[i].width);
        EXPECT_EQ(gDisplayModes[i].height, accepted[i].height);
        EXPECT_EQ(gDisplayModes[i].refreshRate, accepted[i].refreshRate);
        EXPECT_EQ(gDisplayModes[i].bitsPerPixel, accepted[i].bitsPerPixel);
    }
}

TEST_F(SetupDialogTest, AsksForNoMoreThan256ModeNumbers) {
    struct Case {
        int rejectedFirst;
        size_t listed;
    };
    // With none rejected, 256 of the 300 modes are listed. With the first 10 rejected only 246
    // are, and in both cases the last is mode 255, 1024 + 255 = 1279 wide. The limit counts the
    // mode numbers asked for, not the modes listed.
    for (const Case c : {Case{0, 256}, Case{10, 246}}) {
        SCOPED_TRACE(c.rejectedFirst);
        std::vector<DisplayMode> modes;
        for (uint32_t i = 0; i < 300; ++i) {
            modes.push_back(mode(1024 + i, 768, static_cast<int>(i) < c.rejectedFirst ? 50 : 60));
        }
        open(modes);
        const std::vector<std::string> items = comboItems(resolution());
        ASSERT_EQ(items.size(), c.listed);
        EXPECT_EQ(items.back(), "1279 x 768 @ 60 Hz");
        // Destroyed here because the next case's open would overwrite mDialog.
        gtk_widget_destroy(mDialog);
        mDialog = nullptr;
    }
}

TEST_F(SetupDialogTest, AspectRadioFollowsTheSelectedMode) {
    struct Case {
        uint32_t width;
        uint32_t height;
        const char* aspect;
    };
    // The boundary cases: 1366 x 768 (about 1.78) and 1024 x 600 (about 1.71) count as 16:9, 1280
    // x 768 (about 1.67) as 16:10, and 800 x 768 checks no radio. The last case repeats 1920 x
    // 1080.
    const Case cases[] = {
        {1920, 1080, "16:9"},  {1280, 720, "16:9"},  {1366, 768, "16:9"},  {1024, 600, "16:9"},  {1920, 1200, "16:10"},
        {1680, 1050, "16:10"}, {1440, 900, "16:10"}, {1280, 768, "16:10"}, {1024, 768, "4:3"},   {1280, 960, "4:3"},
        {1600, 1200, "4:3"},   {1280, 1024, "5:4"},  {800, 768, ""},       {1920, 1080, "16:9"},
    };
    std::vector<DisplayMode> modes;
    for (const Case& c : cases) {
        modes.push_back(mode(c.width, c.height, 60));
    }
    open(modes);
    // Forwards and backwards, so that every radio is left for every other and for none.
    const int count = static_cast<int>(std::size(cases));
    for (int step = 0; step < 2 * count; ++step) {
        // With 14 cases, steps 0 to 13 give indexes 0 to 13, and steps 14 to 27 give 13 down to 0.
        const int index = step < count ? step : 2 * count - 1 - step;
        SCOPED_TRACE(std::to_string(cases[index].width) + " x " + std::to_string(cases[index].height));
        // The selection is set in code, with no user input, and the radio must still follow it.
        gtk_combo_box_set_active(GTK_COMBO_BOX(resolution()), index);
        EXPECT_EQ(checkedAspect(mDialog), cases[index].aspect);
    }
}

TEST_F(SetupDialogTest, PreselectsTheFirstListedModeOfTheDesktopsSize) {
    struct Case {
        const char* name;
        std::vector<DisplayMode> modes;
        glm::ivec2 desktop;
        int selected;
        const char* text;
        const char* aspect;
    };
    // Worked cases. The 16-bit 1280 x 1024 is rejected, so the first listed mode at the desktop
    // size is the 85 Hz one at index 1. A desktop size that is missing, or found only among
    // rejected modes, leaves index 0. An empty list gives -1, no text and no radio checked.
    const Case cases[] = {
        {"desktop size at several rates",
         {mode(1920, 1080, 60), mode(1280, 1024, 60, 16), mode(1280, 1024, 85), mode(1280, 1024, 75),
          mode(1280, 1024, 60)},
         {1280, 1024},
         1,
         "1280 x 1024 @ 85 Hz",
         "5:4"},
        {"desktop size not listed",
         {mode(1280, 1024, 75), mode(1920, 1080, 60)},
         {2560, 1440},
         0,
         "1280 x 1024 @ 75 Hz",
         "5:4"},
        {"desktop size only among rejected modes",
         {mode(1920, 1080, 60), mode(1280, 1024, 50)},
         {1280, 1024},
         0,
         "1920 x 1080 @ 60 Hz",
         "16:9"},
        {"nothing listed", {mode(1280, 1024, 0)}, {1280, 1024}, -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.modes, c.desktop);
        EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(resolution())), c.selected);
        EXPECT_EQ(comboText(resolution()), c.text);
        EXPECT_EQ(checkedAspect(mDialog), c.aspect);
        gtk_widget_destroy(mDialog);
        mDialog = nullptr;
    }
}

TEST_F(SetupDialogTest, OpensWithTheModeListAndBoxesSet) {
    struct Case {
        bool fullscreen;
        bool vsync;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.fullscreen);
        // The Fullscreen and V-Sync boxes must open as these globals are set. Music and Loop open
        // the same way in both cases.
        gFullscreen = c.fullscreen;
        gVSync = c.vsync;
        open({mode(1920, 1080, 60)}, {1920, 1080});
        EXPECT_EQ(comboItems(control(mDialog, "mode")), (std::vector<std::string>{"Fast", "Normal", "Nice"}));
        EXPECT_EQ(comboText(control(mDialog, "mode")), "Nice");
        EXPECT_EQ(ticked("fullscreen"), c.fullscreen);
        EXPECT_EQ(ticked("vsync"), c.vsync);
        EXPECT_TRUE(ticked("music"));
        EXPECT_FALSE(ticked("loop"));
        gtk_widget_destroy(mDialog);
        mDialog = nullptr;
    }
}

TEST_F(SetupDialogTest, LeavesTheProcessLocaleAlone) {
    // A program starts in the C locale whatever LC_ALL says. Only with LC_ALL set to another
    // locale could a call that adopts the environment's locale be seen, so other runs are skipped.
    if (std::getenv("LC_ALL") == nullptr || std::strcmp(std::getenv("LC_ALL"), "C") == 0) {
        GTEST_SKIP() << "needs LC_ALL set to a locale other than C";
    }
    open({mode(1920, 1080, 60)});
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

// Every control of the template, with its text, in dialog units: x, y, width, height.
struct TemplateControl {
    const char* id;
    GType (*type)();
    const char* text;
    int x, y, width, height; // height -1: a combo box, as high as its font needs
};

const TemplateControl kTemplate[] = {
    {"start", gtk_button_get_type, "Start!", 176, 92, 71, 14},
    {"quit", gtk_button_get_type, "Quit", 130, 92, 39, 14},
    {"resolution", gtk_combo_box_text_get_type, nullptr, 52, 17, 138, -1},
    {"music", gtk_check_button_get_type, "Music ON", 14, 70, 41, 10},
    {"resolutionLabel", gtk_label_get_type, "Resolution", 11, 19, 35, 10},
    {"loop", gtk_check_button_get_type, "Loop", 68, 70, 25, 10},
    {"optionsGroup", gtk_frame_get_type, "Options", 4, 57, 249, 31},
    {"fullscreen", gtk_check_button_get_type, "Fullscreen", 201, 18, 44, 10},
    {"vsync", gtk_check_button_get_type, "V-Sync", 201, 35, 36, 10},
    {"mode", gtk_combo_box_text_get_type, nullptr, 141, 69, 100, -1},
    {"modeLabel", gtk_label_get_type, "Mode", 116, 71, 19, 9},
    {"screenModeGroup", gtk_frame_get_type, "Screen mode", 5, 4, 246, 51},
    {"aspect4x3", gtk_radio_button_get_type, "4:3", 15, 36, 26, 10},
    {"aspect5x4", gtk_radio_button_get_type, "5:4", 56, 36, 26, 10},
    {"aspect16x9", gtk_radio_button_get_type, "16:9", 96, 36, 30, 10},
    {"aspect16x10", gtk_radio_button_get_type, "16:10", 141, 36, 34, 10},
};

// Reads a radio's text from its child label. The check boxes and buttons fall through to the
// button label. The combo boxes have no text in the template, so they never reach here.
std::string controlText(GtkWidget* widget) {
    if (GTK_IS_FRAME(widget)) {
        return gtk_frame_get_label(GTK_FRAME(widget));
    }
    if (GTK_IS_LABEL(widget)) {
        return gtk_label_get_label(GTK_LABEL(widget));
    }
    if (GTK_IS_RADIO_BUTTON(widget)) {
        return gtk_label_get_label(GTK_LABEL(gtk_bin_get_child(GTK_BIN(widget))));
    }
    return gtk_button_get_label(GTK_BUTTON(widget));
}

TEST_F(SetupDialogTest, PlacesEveryControlOfTheTemplateInDialogUnits) {
    open({mode(1920, 1080, 60)}, {1920, 1080});
    show();
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(mDialog)), "TORVIK by HELMARA.");

    // Base units: a quarter of the dialog font's average character width across, an eighth of its height down.
    PangoContext* context = gtk_widget_get_pango_context(mDialog);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
    int letters = 0;
    pango_layout_get_pixel_size(layout, &letters, nullptr);
    g_object_unref(layout);
    PangoFontMetrics* metrics =
        pango_context_get_metrics(context, pango_context_get_font_description(context), nullptr);
    // letters / 26 is twice the average letter width across the 52 letters, and adding 1 before
    // halving rounds it. For example, 312 pixels gives 12, then (12 + 1) / 2 = 6.
    const int baseX = (letters / 26 + 1) / 2;
    const int baseY =
        PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics));
    pango_font_metrics_unref(metrics);
    // Guards against a font too small to tell the rounding apart.
    ASSERT_GT(baseX, 2);
    ASSERT_GT(baseY, 8);
    // Rounded conversions. With baseX 6, 255 units is (1530 + 2) / 4 = 383 pixels. With baseY 16,
    // 113 units is (1808 + 4) / 8 = 226.
    auto across = [baseX](int units) { return (units * baseX + 2) / 4; };
    auto down = [baseY](int units) { return (units * baseY + 4) / 8; };

    GtkWidget* client = control(mDialog, "client");
    GtkAllocation area;
    gtk_widget_get_allocation(client, &area);
    EXPECT_EQ(area.width, across(255));
    EXPECT_EQ(area.height, down(113));

    for (const TemplateControl& t : kTemplate) {
        SCOPED_TRACE(t.id);
        GtkWidget* widget = control(mDialog, t.id);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(G_TYPE_CHECK_INSTANCE_TYPE(widget, t.type()));
        if (t.text != nullptr) {
            EXPECT_EQ(controlText(widget), t.text);
        }
        EXPECT_TRUE(gtk_widget_get_mapped(widget));
        int x = 0;
        int y = 0;
        // Positions are measured from the client area, the frame the template's coordinates are
        // counted in.
        gtk_widget_translate_coordinates(widget, client, 0, 0, &x, &y);
        GtkAllocation box;
        gtk_widget_get_allocation(widget, &box);
        EXPECT_EQ(x, across(t.x));
        EXPECT_EQ(y, down(t.y));
        // Widths only need to reach the template's, since GTK may make a control wider. A height
        // of -1 skips the height check for the combo boxes.
        EXPECT_GE(box.width, across(t.width));
        EXPECT_LE(x + box.width, area.width) << "runs over the dialog's right edge";
        if (t.height >= 0) {
            EXPECT_GE(box.height, down(t.height));
        }
        EXPECT_LE(y + box.height, area.height) << "runs over the dialog's bottom edge";
    }

    // Centred on the screen (no window manager here moves it).
    int left = 0;
    int top = 0;
    gdk_window_get_origin(gtk_widget_get_window(mDialog), &left, &top);
    // The expected position uses a 1280 x 1024 screen, not the 1920 x 1080 desktop handed in, so
    // the dialog is centred on the screen it is really shown on.
    EXPECT_NEAR(left, (1280 - gtk_widget_get_allocated_width(mDialog)) / 2, 1);
    EXPECT_NEAR(top, (1024 - gtk_widget_get_allocated_height(mDialog)) / 2, 1);
}

// Reads an X property of the dialog's own window as a list of longs.
std::vector<unsigned long> windowProperty(GdkWindow* window, const char* name) {
    return xtools::windowProperty(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), name);
}

TEST_F(SetupDialogTest, AsksTheWindowManagerForTopmostWithoutCloseButton) {
    open({mode(1920, 1080, 60)}, {1920, 1080});
    show();
    GdkWindow* window = gtk_widget_get_window(mDialog);
    Display* display = GDK_WINDOW_XDISPLAY(window);

    const std::vector<unsigned long> state = windowProperty(window, "_NET_WM_STATE");
    const unsigned long above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    EXPECT_NE(std::find(state.begin(), state.end(), above), state.end()) << "not kept above";

    // Motif hints: flags, functions, ...; with "all" set, the functions listed are the ones taken away.
    const std::vector<unsigned long> hints = windowProperty(window, "_MOTIF_WM_HINTS");
    // At least the flags word and the functions word are needed.
    ASSERT_GE(hints.size(), 2u);
    const unsigned long kFunctionsGiven = 1, kAll = 1, kClose = 32;
    ASSERT_TRUE(hints[0] & kFunctionsGiven);
    // With "all" set, listing close takes it away: for example, functions 1 | 32 allow everything
    // except close. Without "all", close is allowed only if it is listed.
    const bool closeAllowed = (hints[1] & kAll) ? !(hints[1] & kClose) : (hints[1] & kClose);
    EXPECT_FALSE(closeAllowed);
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(mDialog)));
}

TEST_F(SetupDialogTest, BoxesUpdateTheirResultsAndOptionsReachNothing) {
    open({mode(1280, 1024, 75), mode(1920, 1080, 60)}, {1280, 1024});
    show();
    struct Case {
        const char* id;
        bool* result; // nullptr: an option that nothing reads
    };
    for (const Case c :
         {Case{"fullscreen", &gFullscreen}, Case{"vsync", &gVSync}, Case{"music", nullptr}, Case{"loop", nullptr}}) {
        SCOPED_TRACE(c.id);
        // Two clicks per box, so each ends as it started, and the result must follow every single
        // click.
        for (int click = 0; click < 2; ++click) {
            const bool before = ticked(c.id);
            dialogtest::click(control(mDialog, c.id));
            ASSERT_TRUE(dialogtest::pumpUntil([&] { return ticked(c.id) != before; }));
            if (c.result != nullptr) {
                EXPECT_EQ(*c.result, !before);
            }
        }
    }
    // The radios can be worked like any radio: a click moves the check, until the Resolution
    // list next reports anything, here taking the keyboard.
    dialogtest::click(control(mDialog, "aspect16x9"));
    ASSERT_TRUE(dialogtest::pumpUntil([&] { return checkedAspect(mDialog) == "16:9"; }));
    // Giving the Resolution text the focus makes the list report its 1280 x 1024 selection, which
    // moves the check back to 5:4.
    dialogtest::click(control(mDialog, "resolutionEntry"));
    EXPECT_TRUE(dialogtest::pumpUntil([&] { return checkedAspect(mDialog) == "5:4"; }));
    // After two clicks each, Fullscreen and V-Sync are back where they began.
    EXPECT_TRUE(gFullscreen);
    EXPECT_TRUE(gVSync);
    // Nothing here starts the program, so the start results are never written.
    EXPECT_FALSE(gStarted);
    EXPECT_EQ(gScreenWidth, 0);
    EXPECT_EQ(gRefreshRate, 0);
}

} // namespace
