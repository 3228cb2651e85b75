/*
 * Builds a top-level GTK window from its settings: flags and icon first, then size and limits, the
 * web view, and last the position, state and visibility. The window joins the loop's count only
 * after the icon and the web view, whose failures are thrown, so a failed build leaves the count
 * as it was. The destroy handler takes one off and asks for the exit at zero. Centring needs the
 * outer size, so the X11 window manager is asked for its frame before the window is shown.
 */
#include <gdk/gdkx.h>
#include <poll.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cmath>

#include "shell.h"
#include "shell/core/shell_error.h"
#include "shell/core/window_geometry.h"

namespace kiosque::gtk {

// Defined in webview.cpp and not declared in shell.h, so the parameter list must match that
// definition or the link fails. It throws ShellError when the web engine's data folder cannot be
// created, and has started loading the page when it returns.
void attach_web_view(Shell& shell, GtkWindow* window, const orvelane::WindowSettings& settings);

namespace {

// GDK gives null when no monitor is marked as primary; the first one then stands in. With no
// monitor at all the result is still null, and create_window uses scale 1 and skips centring.
GdkMonitor* primary_monitor(GdkDisplay* display) {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  return monitor;
}

// Waits until the server reports a change of `property` on `window`, leaving
// every event in GDK's queue; false once `deadline` has passed.
bool wait_for_property_change(Display* display, Window window, Atom property, gint64 deadline) {
  struct Watched {
    Window window;
    Atom property;
    bool changed = false;
  } watched{window, property};
  // Captures nothing, as Xlib wants a plain function pointer; the find goes out through the flag
  // in `watched`. Because the answer is False for each event, XCheckIfEvent walks the whole queue
  // and `unused` is never filled.
  auto look = [](Display*, XEvent* event, XPointer data) -> Bool {
    auto& wanted = *reinterpret_cast<Watched*>(data);
    if (event->type == PropertyNotify && event->xproperty.window == wanted.window &&
        event->xproperty.atom == wanted.property) {
      wanted.changed = true;
    }
    return False;  // only looked at, never taken
  };
  for (;;) {
    XEvent unused;
    // Also flushes the output and reads what has arrived on the connection, so the poll below does
    // not sleep on an event that is already here.
    XCheckIfEvent(display, &unused, look, reinterpret_cast<XPointer>(&watched));
    if (watched.changed) return true;
    gint64 left = deadline - g_get_monotonic_time();
    if (left <= 0) return false;
    // Poll takes whole milliseconds, so the microseconds left are rounded up: 1 becomes 1 ms,
    // where rounding down would give 0 and spin. Other traffic wakes the poll too; the loop then
    // looks again with the time that remains.
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    ::poll(&connection, 1, static_cast<int>((left + 999) / 1000));
  }
}

// The window manager's frame around a realised but unmapped window, asked for
// with _NET_REQUEST_FRAME_EXTENTS; zero where no manager answers.
geometry::FrameExtents frame_extents(GtkWindow* window) {
  geometry::FrameExtents extents;
  // Null before the window is realised, which is why create_window realises it first.
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  GdkDisplay* display = gdk_window_get_display(gdk_window);
  if (!GDK_IS_X11_DISPLAY(display)) return extents;
  GdkScreen* screen = gdk_window_get_screen(gdk_window);
  if (!gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
    return extents;
  }
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  Window xwindow = GDK_WINDOW_XID(gdk_window);
  Atom request = XInternAtom(xdisplay, "_NET_REQUEST_FRAME_EXTENTS", False);
  Atom property = XInternAtom(xdisplay, "_NET_FRAME_EXTENTS", False);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xwindow;
  event.xclient.message_type = request;
  event.xclient.format = 32;
  // Sent to the root window with the substructure masks, where a window manager listens; the
  // event's own window field names the window asked about.
  XSendEvent(xdisplay, DefaultRootWindow(xdisplay), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  // The manager answers by setting the property. GDK selects property changes
  // on its windows, so the answer also comes as an event: wait for that, not
  // for a fixed while, and for at most a fifth of a second.
  const gint64 deadline = g_get_monotonic_time() + 200 * 1000;
  // Reads before it waits, so a property that is already set costs no wait.
  for (;;) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(xdisplay, xwindow, property, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
      bool found = type == XA_CARDINAL && format == 32 && count == 4;
      if (found) {
        // Xlib hands over format 32 data as an array of long, 8 bytes each on 64-bit Linux, so the
        // values cannot be read through a 32-bit pointer. They come as left, right, top, bottom.
        auto* values = reinterpret_cast<long*>(data);
        extents = {static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
                   static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])};
      }
      XFree(data);
      if (found) return extents;
    }
    if (!wait_for_property_change(xdisplay, xwindow, property, deadline)) return extents;
  }
}

void set_icon(GtkWindow* window, const orvelane::DefaultWindowIcon& icon) {
  // Multiplied in 64 bits, so large sides cannot wrap round to a small size. A 32 x 32 icon needs
  // 32 * 32 * 4 = 4096 bytes.
  std::uint64_t expected = std::uint64_t{icon.width} * icon.height * 4;
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() % 4 != 0 || icon.rgba.size() != expected) {
    throw ShellError("window", "invalid icon: " + std::to_string(icon.rgba.size()) + " bytes for " +
                                   std::to_string(icon.width) + " x " + std::to_string(icon.height) + " pixels");
  }
  // The bytes are copied, so the pixbuf does not depend on the context's icon. The pixbuf keeps
  // its own reference to them and the window its own to the pixbuf; the local ones are dropped
  // here. Rows have no padding: 128 bytes for a width of 32.
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  g_bytes_unref(bytes);
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  // An ending asked for earlier keeps its code, so closing the last window after a fatal stop does
  // not turn it into 0.
  if (--shell.loop.openWindows == 0) shell.loop.request_exit(0);
}

}  // namespace

void create_window(Shell& shell, const orvelane::WindowSettings& settings) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = primary_monitor(display);
  const int scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;

  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_widget_set_name(GTK_WIDGET(window), settings.label.c_str());
  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_resizable(window, settings.resizable);
  gtk_window_set_decorated(window, settings.decorations);
  gtk_window_set_deletable(window, settings.closable);
  gtk_window_set_keep_above(window, settings.alwaysOnTop);
  gtk_window_set_keep_below(window, settings.alwaysOnBottom);
  gtk_window_set_skip_taskbar_hint(window, settings.skipTaskbar);
  gtk_window_set_accept_focus(window, settings.focusable);

  const auto& icon = shell.app->context.defaultWindowIcon;
  if (icon) set_icon(window, *icon);

  // Sizes are given in logical pixels; GTK takes them in its own units, which
  // are physical pixels divided by the monitor's (whole-number) scale.
  const auto physical_width = geometry::to_physical(settings.width, scale);
  // The physical sizes are kept for the centring below. At scale 2, a width of 800 is 1600
  // physical pixels and 800 again in GTK's units.
  const auto physical_height = geometry::to_physical(settings.height, scale);
  gtk_window_set_default_size(window, static_cast<int>(physical_width / scale),
                              static_cast<int>(physical_height / scale));
  GdkGeometry hints{};
  int hint_mask = 0;
  if (settings.minWidth || settings.minHeight) {
    // One limit may be given alone: the missing minimum becomes 0, and a missing maximum below
    // becomes G_MAXINT / 2, too large to bind.
    hints.min_width = static_cast<int>(geometry::to_physical(settings.minWidth.value_or(0), scale) / scale);
    hints.min_height = static_cast<int>(geometry::to_physical(settings.minHeight.value_or(0), scale) / scale);
    hint_mask |= GDK_HINT_MIN_SIZE;
  }
  if (settings.maxWidth || settings.maxHeight) {
    hints.max_width = settings.maxWidth ? static_cast<int>(geometry::to_physical(*settings.maxWidth, scale) / scale)
                                        : G_MAXINT / 2;
    hints.max_height = settings.maxHeight
                           ? static_cast<int>(geometry::to_physical(*settings.maxHeight, scale) / scale)
                           : G_MAXINT / 2;
    hint_mask |= GDK_HINT_MAX_SIZE;
  }
  if (hint_mask != 0) gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(hint_mask));

  attach_web_view(shell, window, settings);
  ++shell.loop.openWindows;
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &shell);

  // A position counts only when both coordinates are given, and then wins over centring; with one
  // alone, `center` decides.
  if (settings.x && settings.y) {
    gtk_window_move(window, static_cast<int>(*settings.x), static_cast<int>(*settings.y));
  } else if (settings.center && monitor != nullptr) {
    gtk_widget_realize(GTK_WIDGET(window));
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    // GDK reports the work area in its own units, while the window size and the frame are
    // physical, so the area is scaled up and the result scaled down. At scale 2, a work area 1920
    // wide counts as 3840, and a result of 1000 moves the window to 500.
    geometry::Rect work{area.x * scale, area.y * scale, area.width * scale, area.height * scale};
    geometry::Point at = geometry::centred_position(work, static_cast<std::int32_t>(physical_width),
                                                    static_cast<std::int32_t>(physical_height),
                                                    frame_extents(window));
    gtk_window_move(window, at.x / scale, at.y / scale);
  }
  // Asked for before the window is shown, so that it appears in that state at once.
  if (settings.maximized) gtk_window_maximize(window);
  if (settings.fullscreen) gtk_window_fullscreen(window);
  if (settings.visible) {
    gtk_widget_show_all(GTK_WIDGET(window));
    if (settings.focus) gtk_window_present(window);
  }
}

}  // namespace kiosque::gtk
