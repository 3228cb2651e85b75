// A bare WebKitGTK web view, nothing of the program's: it loads the addresses
// given on the command line one after the other and prints, for each, a line
// "<address> TAB <how the engine took it> [TAB <the error's text>]":
//
//   refused      the engine would not go there: it refused the port, or put
//                about:blank in the address's place without a request
//   cannot-show  the engine cannot show the address (it cannot parse it)
//   went         the engine went there: the page loaded, or the connection
//                or the name's look-up failed
//   no-answer    nothing came of the load within a minute
//
//     address_probe ADDRESS...
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

struct Probe {
  WebKitWebView* view = nullptr;
  char** addresses = nullptr;
  int count = 0;
  int at = -1;
  std::string outcome;  // of the load under way, once known
  std::string detail;
  bool reported = false;
  guint timeout = 0;
};

void load_next(Probe& probe);

gboolean load_next_later(gpointer data) {
  load_next(*static_cast<Probe*>(data));
  return G_SOURCE_REMOVE;
}

void report(Probe& probe) {
  if (probe.timeout != 0) g_source_remove(probe.timeout);
  probe.timeout = 0;
  probe.reported = true;
  std::printf("%s\t%s%s%s\n", probe.addresses[probe.at], probe.outcome.c_str(), probe.detail.empty() ? "" : "\t",
              probe.detail.c_str());
  std::fflush(stdout);
  g_idle_add(load_next_later, &probe);
}

gboolean on_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
  auto& probe = *static_cast<Probe*>(data);
  // A load given up after no answer is cancelled.
  if (!probe.outcome.empty() || g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    return TRUE;
  }
  if (error->domain == WEBKIT_POLICY_ERROR && error->code == WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT) {
    probe.outcome = "refused";
  } else if (error->domain == WEBKIT_POLICY_ERROR && error->code == WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) {
    probe.outcome = "cannot-show";
  } else {
    probe.outcome = "went";
  }
  probe.detail = error->message;
  return TRUE;  // no error page: its load would come after
}

void on_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& probe = *static_cast<Probe*>(data);
  if (event != WEBKIT_LOAD_FINISHED || probe.reported) return;
  if (probe.outcome.empty()) {
    const gchar* shown = webkit_web_view_get_uri(view);
    probe.outcome = g_strcmp0(shown, "about:blank") == 0 ? "refused" : "went";
  }
  report(probe);
}

gboolean on_timeout(gpointer data) {
  auto& probe = *static_cast<Probe*>(data);
  probe.timeout = 0;
  probe.outcome = "no-answer";
  report(probe);
  webkit_web_view_stop_loading(probe.view);
  return G_SOURCE_REMOVE;
}

void load_next(Probe& probe) {
  if (++probe.at >= probe.count) {
    gtk_main_quit();
    return;
  }
  probe.outcome.clear();
  probe.detail.clear();
  probe.reported = false;
  probe.timeout = g_timeout_add_seconds(60, on_timeout, &probe);
  webkit_web_view_load_uri(probe.view, probe.addresses[probe.at]);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) {
    g_printerr("usage: address_probe ADDRESS...\n");
    return 2;
  }
  Probe probe;
  probe.addresses = argv + 1;
  probe.count = argc - 1;
  // Nothing kept on disk.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  probe.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(probe.view));
  gtk_widget_show_all(window);
  g_signal_connect(probe.view, "load-failed", G_CALLBACK(on_failed), &probe);
  g_signal_connect(probe.view, "load-changed", G_CALLBACK(on_changed), &probe);
  load_next(probe);
  gtk_main();
  return 0;
}
