// Helpers for the setup dialog's tests; see the header. The X window searches name the dialog by
// its caption, so a test never works a window it did not open.
#include "tests/dialog/DialogTestSupport.h"

#include "app/PrepareSettings.h"
#include "app/SetupDialog.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace dialogtest {

namespace {

// Matched in full by findDialogWindow and by the X search in runProgram, so it must equal the
// dialog's title exactly.
const char* const kCaption = "TORVIK by HELMARA.";

// prepareSettings ends the process on every path but Start!: a test that gets there must fail
// the run rather than end it with a clean exit code.
bool sInsidePrepareSettings = false;
// _exit skips the other exit handlers and stdio's flushing, so stderr is flushed by hand first;
// code 99 keeps the run from ending as a clean exit.
void failOnExitInsideDialog() {
    if (sInsidePrepareSettings) {
        std::fprintf(stderr, "prepareSettings ended the process instead of returning\n");
        std::fflush(stderr);
        _exit(99);
    }
}
// The comma expression registers the handler during static initialisation, before any test runs;
// the bool is never read.
const bool sExitGuard = (std::atexit(failOnExitInsideDialog), true);

// Depth-first: the pair holds the wanted id and the first match, and once a match is set every
// further call returns at once. forall also visits internal children.
void findById(GtkWidget* widget, gpointer data) {
    auto* search = static_cast<std::pair<const char*, GtkWidget*>*>(data);
    if (search->second != nullptr) {
        return;
    }
    const char* name = gtk_buildable_get_name(GTK_BUILDABLE(widget));
    if (name != nullptr && std::strcmp(name, search->first) == 0) {
        search->second = widget;
        return;
    }
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(GTK_CONTAINER(widget), findById, data);
    }
}

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    // Reads to end of file or error, then closes the descriptor.
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return text;
}

std::string trim(std::string text) {
    // Drops trailing newlines and spaces, so xdotool's answer, a window id followed by a newline,
    // compares equal to the bare id.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

} // namespace

GtkWidget* findDialogWindow() {
    // When several toplevels carry the caption, the last one listed wins.
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next) {
        const char* title = gtk_window_get_title(GTK_WINDOW(it->data));
        if (title != nullptr && std::strcmp(title, kCaption) == 0) {
            found = GTK_WIDGET(it->data);
        }
    }
    g_list_free(windows);
    return found;
}

GtkWidget* control(GtkWidget* dialog, const char* id) {
    std::pair<const char*, GtkWidget*> search{id, nullptr};
    findById(dialog, &search);
    return search.second;
}

std::vector<std::string> comboItems(GtkWidget* combo) {
    std::vector<std::string> items;
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
    // Reads the column the entry shows text from; each fetched string is a copy the loop frees,
    // and a row without text is kept as an empty string so counts stay right.
    const int column = gtk_combo_box_get_entry_text_column(GTK_COMBO_BOX(combo));
    GtkTreeIter iter;
    for (gboolean ok = gtk_tree_model_get_iter_first(model, &iter); ok; ok = gtk_tree_model_iter_next(model, &iter)) {
        gchar* text = nullptr;
        gtk_tree_model_get(model, &iter, column, &text, -1);
        items.emplace_back(text != nullptr ? text : "");
        g_free(text);
    }
    return items;
}

std::string comboText(GtkWidget* combo) {
    return gtk_entry_get_text(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(combo))));
}

std::string checkedAspect(GtkWidget* dialog) {
    const std::pair<const char*, const char*> radios[] = {
        {"aspect4x3", "4:3"}, {"aspect5x4", "5:4"}, {"aspect16x9", "16:9"}, {"aspect16x10", "16:10"}};
    std::string checked;
    for (const auto& [id, label] : radios) {
        // All four radios are checked so that two active ones are reported; the last active label
        // is returned then.
        if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control(dialog, id)))) {
            EXPECT_EQ(checked, "") << "two aspect radios checked";
            checked = label;
        }
    }
    return checked;
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const gint64 end = g_get_monotonic_time() + gint64{timeoutMs} * 1000;
    while (!done() && g_get_monotonic_time() < end) {
        // One non-blocking iteration at a time keeps done() checked between events; with none
        // pending, a 2 ms sleep stops it spinning.
        if (gtk_events_pending()) {
            gtk_main_iteration_do(FALSE);
        } else {
            g_usleep(2000);
        }
    }
    return done();
}

void click(GtkWidget* widget) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    int x = 0;
    int y = 0;
    // Centre in toplevel coordinates plus the toplevel's screen origin gives root coordinates: a
    // 100 by 30 widget at (40, 60) in a window at (200, 150) is clicked at (290, 225).
    gtk_widget_translate_coordinates(widget, toplevel, allocation.width / 2, allocation.height / 2, &x, &y);
    int originX = 0;
    int originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(toplevel), &originX, &originY);
    ASSERT_TRUE(xdotool({"mousemove", std::to_string(originX + x), std::to_string(originY + y), "click", "1"}));
}

void pressKeys(const std::vector<std::string>& keys) {
    ASSERT_TRUE(xtools::pressKeys(keys));
}

void runPrepareSettings(kit::app::Settings* settings, const std::function<void(GtkWidget* dialog)>& act) {
    // Lives on this frame and the timer holds a pointer to it, so the timer must not outlive the
    // call.
    struct Job {
        std::function<void(GtkWidget*)> act;
        bool acted = false;
    } job{act};
    // Acts once the dialog is on screen with the keyboard, as a viewer would.
    const guint actSource = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            auto* pending = static_cast<Job*>(data);
            GtkWidget* dialog = findDialogWindow();
            if (dialog == nullptr || !gtk_widget_get_mapped(dialog) ||
                !gtk_window_has_toplevel_focus(GTK_WINDOW(dialog))) {
                return G_SOURCE_CONTINUE;
            }
            pending->acted = true;
            pending->act(dialog);
            return G_SOURCE_REMOVE;
        },
        &job);
    const guint watchdog = xtools::startWatchdog("the setup dialog");
    // Brackets the call so any exit from inside prepareSettings ends the run with code 99.
    sInsidePrepareSettings = true;
    prepareSettings(settings);
    sInsidePrepareSettings = false;
    g_source_remove(watchdog);
    // act never ran, so its timer is still installed and must go before job does.
    if (!job.acted) {
        g_source_remove(actSource);
        ADD_FAILURE() << "prepareSettings returned before the dialog was worked";
    }
}

void resetDialogResults() {
    // Start values: empty mode slots, zero size and rate, fullscreen and vsync on.
    for (kit::sys::DisplayMode& slot : gDisplayModes) {
        slot = kit::sys::DisplayMode();
    }
    gScreenWidth = 0;
    gScreenHeight = 0;
    gRefreshRate = 0;
    gFullscreen = true;
    gVSync = true;
    gStarted = false;
}

kit::sys::DisplayMode mode(uint32_t width, uint32_t height, uint32_t refreshRate, uint32_t bitsPerPixel) {
    kit::sys::DisplayMode m;
    m.width = width;
    m.height = height;
    m.bitsPerPixel = bitsPerPixel;
    m.refreshRate = refreshRate;
    return m;
}

DriverRun runDriver(const std::vector<std::string>& args, const std::function<void(const std::string&)>& act,
                    bool withDisplay) {
    return runProgram(DIALOG_DRIVER, args, act, withDisplay);
}

DriverRun runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::function<void(const std::string&)>& act, bool withDisplay) {
    // copies owns the strings whose buffers argv points into, so it must outlive the spawn.
    std::vector<std::string> copies = {program};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // A copy of this process's environment; dropping DISPLAY runs the program with no X server.
    gchar** envp = g_get_environ();
    if (!withDisplay) {
        envp = g_environ_unsetenv(envp, "DISPLAY");
    }

    DriverRun run;
    GPid pid = 0;
    int outFd = -1;
    int errFd = -1;
    GError* error = nullptr;
    // DO_NOT_REAP_CHILD leaves the child for waitpid below, which reads its status; only stdout
    // and stderr are piped.
    const gboolean spawned = g_spawn_async_with_pipes(nullptr, argv.data(), envp, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                                      nullptr, &pid, nullptr, &outFd, &errFd, &error);
    g_strfreev(envp);
    if (!spawned) {
        ADD_FAILURE() << "driver: " << error->message;
        g_error_free(error);
        return run;
    }

    int status = 0;
    bool ended = false;
    // Caches the result: once waitpid has reaped the child, asking again would fail and read as
    // still running.
    auto hasEnded = [&] {
        if (!ended && waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
        }
        return ended;
    };
    if (act) {
        std::string window;
        const bool shown = waitFor([&] {
            if (hasEnded())
                return true;
            // Only windows of this child with the caption count; the first is taken.
            const std::vector<std::string> windows = xtools::findWindows(kCaption, pid);
            window = windows.empty() ? "" : windows.front();
            return !window.empty();
        });
        std::string focus;
        const bool focused = shown && !ended && waitFor([&] {
                                 return hasEnded() || (xdotool({"getwindowfocus"}, &focus) && trim(focus) == window);
                             });
        EXPECT_TRUE(shown && !ended) << "the dialog did not appear";
        EXPECT_TRUE(focused) << "the dialog did not take the keyboard";
        if (shown && !ended) {
            act(window);
        }
    }
    if (!waitFor(hasEnded)) {
        ADD_FAILURE() << "the driver did not end";
        // The killed child is still reaped; exitCode stays -1, as it also does for a child ended
        // by a signal.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    g_spawn_close_pid(pid);
    run.out = readAll(outFd);
    run.err = readAll(errFd);
    return run;
}

} // namespace dialogtest
