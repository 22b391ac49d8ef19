/*
 * Works in-process on the calling thread: window events are handled only while pump() turns the
 * active loop, and pump_until() repeats that between checks of a condition. Keys travel by one of
 * two routes, through the X server or as GDK events handed straight to GTK, and press() picks the
 * route by whether the focused window's top level is active. Activation has to succeed before the
 * X route can reach a window; the direct route needs only a top level that already has its GDK
 * window.
 */
#include "tests/support/gui_test.h"

#include <poll.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/stopwatch.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#ifdef __WXGTK__
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#endif

namespace guitest {

void pump() {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop) {
        while (loop->Pending()) loop->Dispatch();
    }
    // Queued calls and one idle pass come after the first drain because event handlers often queue
    // them; without an active loop they are all that runs.
    if (wxTheApp) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
    // Queued calls and idle handlers can cause new native events, such as a repaint, so the queue
    // is drained again.
    if (loop) {
        while (loop->Pending()) loop->Dispatch();
    }
}

bool pump_until(const std::function<bool()>& cond, int max_ms) {
    wxStopWatch watch;
    for (;;) {
        pump();
        // Checked after a pump and before the clock, so even max_ms = 0 gives the condition one
        // chance, and a condition that comes true in the last round still wins.
        if (cond()) return true;
        if (watch.Time() >= max_ms) return false;
        // Wait for the next event (or a short while, for conditions that
        // change on timers); not a fixed delay: any event wakes it.
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->DispatchTimeout(10);
    }
}

bool activate(wxTopLevelWindow* window, int max_ms) {
    if (!window) return false;
    window->Show();
    window->Raise();
#ifdef __WXGTK__
    // X refuses focus to a window that is not viewable, so mapping is awaited first. The result is
    // dropped since the last wait decides; each wait has its own limit, so 5000 ms can become
    // about 10 seconds.
    pump_until([&] { return gtk_widget_get_mapped(window->GetHandle()); }, max_ms);
    if (GdkWindow* gw = gtk_widget_get_window(window->GetHandle())) {
        // No window manager under Xvfb: give the X focus directly.
        gdk_window_focus(gw, GDK_CURRENT_TIME);
        gtk_window_present(GTK_WINDOW(window->GetHandle()));
    }
#endif
    return pump_until([&] { return window->IsActive(); }, max_ms);
}

bool send_key(int key_code, int modifiers) {
    wxUIActionSimulator sim;
    // Success here means the key was sent. It returns by way of the X server, so the pump below
    // may run before it arrives.
    const bool ok = sim.Char(key_code, modifiers);
    pump();
    return ok;
}

#ifdef __WXGTK__
namespace {

// Named keys are matched first because several, such as WXK_TAB (9) and WXK_DELETE (127), lie
// below 256 and would otherwise be taken for characters.
guint keyval_of(int code) {
    switch (code) {
        case WXK_DOWN: return GDK_KEY_Down;
        case WXK_UP: return GDK_KEY_Up;
        case WXK_LEFT: return GDK_KEY_Left;
        case WXK_RIGHT: return GDK_KEY_Right;
        case WXK_HOME: return GDK_KEY_Home;
        case WXK_END: return GDK_KEY_End;
        case WXK_PAGEUP: return GDK_KEY_Page_Up;
        case WXK_PAGEDOWN: return GDK_KEY_Page_Down;
        case WXK_RETURN: return GDK_KEY_Return;
        case WXK_ESCAPE: return GDK_KEY_Escape;
        case WXK_TAB: return GDK_KEY_Tab;
        case WXK_BACK: return GDK_KEY_BackSpace;
        case WXK_DELETE: return GDK_KEY_Delete;
        case WXK_SPACE: return GDK_KEY_space;
        case WXK_MENU: return GDK_KEY_Menu;
        case WXK_INSERT: return GDK_KEY_Insert;
        case WXK_NUMPAD_ENTER: return GDK_KEY_KP_Enter;
        default: break;
    }
    // Both ranges run in sequence: WXK_F5 is WXK_F1 + 4 and gives GDK_KEY_F1 + 4, which is F5.
    if (code >= WXK_F1 && code <= WXK_F24) return GDK_KEY_F1 + (code - WXK_F1);
    // Characters: ASCII and Latin-1 (wx's special key codes start at 300).
    if (code > 0 && code < 256) return gdk_unicode_to_keyval(static_cast<guint32>(code));
    return GDK_KEY_VoidSymbol;
}

void put_key(GdkWindow* window, GdkEventType type, guint keyval, guint state) {
    GdkEvent* ev = gdk_event_new(type);
    // gdk_event_free() drops a reference to the window, so the event must hold one of its own.
    ev->key.window = GDK_WINDOW(g_object_ref(window));
    ev->key.send_event = TRUE;
    ev->key.time = GDK_CURRENT_TIME;
    ev->key.state = state;
    ev->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    GdkDisplay* display = gdk_window_get_display(window);
    // Takes the first physical key that yields this keyval. When the layout has none, the keycode
    // stays zero and the keyval alone identifies the key.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n) && n > 0) {
        ev->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        ev->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    if (GdkSeat* seat = gdk_display_get_default_seat(display))
        gdk_event_set_device(ev, gdk_seat_get_keyboard(seat));
    // Handlers run inside this call, so a press is fully handled before its release is built.
    gtk_main_do_event(ev);
    gdk_event_free(ev);
}

}  // namespace
#endif

bool send_key_event(int key_code, int modifiers, wxWindow* target) {
    if (!target) target = wxWindow::FindFocus();
    if (!target) {
        for (wxWindow* w : wxTopLevelWindows)
            if (w->IsShown()) {
                target = w;
                break;
            }
    }
    if (!target) return false;
    wxWindow* top = wxGetTopLevelParent(target);
#ifdef __WXGTK__
    GdkWindow* gw = top ? gtk_widget_get_window(top->GetHandle()) : nullptr;
    if (!gw) return false;
    const guint keyval = keyval_of(key_code);
    if (keyval == GDK_KEY_VoidSymbol) return false;
    guint state = 0;
    // Modifiers travel only as state bits; no separate press of Ctrl, Shift or Alt is sent.
    if (modifiers & wxMOD_SHIFT) state |= GDK_SHIFT_MASK;
    if (modifiers & wxMOD_CONTROL) state |= GDK_CONTROL_MASK;
    if (modifiers & wxMOD_ALT) state |= GDK_MOD1_MASK;
    // A window that has never had the X focus routes keys to its focus widget
    // only once it believes it is active; make sure the target holds the focus.
    if (wxWindow::FindFocus() == nullptr) target->SetFocus();
    // The events name the top-level window and GTK passes them to its focus widget, so `target`
    // selects the window, not the control, when something already has the focus.
    put_key(gw, GDK_KEY_PRESS, keyval, state);
    put_key(gw, GDK_KEY_RELEASE, keyval, state);
    pump();
    return true;
#else
    (void)modifiers;
    return false;
#endif
}

bool press(int key_code, int modifiers) {
    if (wxWindow* focus = wxWindow::FindFocus()) {
        if (wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(focus));
            top && top->IsActive())
            return send_key(key_code, modifiers);
    }
    return send_key_event(key_code, modifiers);
}

bool focus_in(wxWindow* w) {
    // Climbs from the focused window through its parents; a null `w` or no focus at all gives
    // false.
    for (wxWindow* f = wxWindow::FindFocus(); f; f = f->GetParent())
        if (f == w) return true;
    return false;
}

bool save_screenshot(wxWindow* window, const std::string& png_path) {
    if (!window) return false;
    // Pixels are copied from the screen, so pending repaints must be done first, and whatever
    // covers the window appears in the picture.
    pump();
    const wxRect r = window->GetScreenRect();
    if (r.IsEmpty()) return false;
    wxBitmap bmp(r.width, r.height);
    {
        // The inner block ends the memory DC, which releases the bitmap before it is saved.
        wxScreenDC screen;
        wxMemoryDC mem(bmp);
        mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    }
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    return bmp.SaveFile(wxString::FromUTF8(png_path), wxBITMAP_TYPE_PNG);
}

// `pending` carries an unfinished line between calls: reading "one\ntw" runs "one" and keeps "tw"
// for the next read.
bool read_stdin_commands(std::string& pending, const std::function<void(const std::string&)>& on_command) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
        // A closed pipe with data left still reports POLLIN, so the remaining commands are read
        // before the hang-up ends the loop.
        if (!(p.revents & POLLIN)) return false;
        char buf[256];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) return false;
        pending.append(buf, static_cast<size_t>(n));
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            const std::string cmd = pending.substr(0, nl);
            // Removed before the callback runs, so a callback that leads back here with the same
            // buffer does not run the line twice.
            pending.erase(0, nl + 1);
            on_command(cmd);
        }
    }
    return true;
}

}  // namespace guitest
