#include "local_web_form.h"

#include <errno.h>
#include <glib/gstdio.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "gobject.h"
#include "runtime/fatal_stop.h"
#include "shell/core/held_folder.h"
#include "shell/core/local_web_form.h"
#include "shell/core/shell_error.h"

namespace kiosque::gtk {
namespace {

// The rules, read or compiled once per run, with the views that wait for them
// and the navigations that those views hold back meanwhile.
struct BlockRules {
  Shell* shell = nullptr;
  std::string source;
  std::string identifier;
  ObjectPtr<WebKitUserContentFilterStore> store;
  // Where the store is, and why it could not take the rules, once it could
  // not; the rules are then compiled into a temporary store instead.
  std::string storeFolder;
  std::string storeFailure;
  std::optional<HeldFolder> temporaryStore;
  // The engine is compiling: its work file is in the temporary folder until
  // it is done.
  bool compiling = false;
  // The run is ending: nothing more is read or compiled.
  bool ending = false;
  WebKitUserContentFilter* filter = nullptr;
  std::vector<ObjectPtr<WebKitWebView>> views;
  std::vector<ObjectPtr<WebKitPolicyDecision>> held;
};

BlockRules& block_rules() {
  static BlockRules rules;
  return rules;
}

gboolean hold_until_in_force(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType, gpointer) {
  BlockRules& rules = block_rules();
  if (rules.filter != nullptr) return FALSE;
  rules.held.emplace_back(WEBKIT_POLICY_DECISION(g_object_ref(decision)));
  return TRUE;
}

// The engine hands the rules to a view's pages before the navigations that it
// lets go on afterwards.
void put_in_force(WebKitUserContentFilter* filter) {
  BlockRules& rules = block_rules();
  rules.filter = filter;
  for (const ObjectPtr<WebKitWebView>& view : rules.views) {
    // A window closed meanwhile has let its view go.
    if (gtk_widget_get_parent(GTK_WIDGET(view.get())) == nullptr) continue;
    g_signal_handlers_disconnect_by_func(view.get(), reinterpret_cast<gpointer>(hold_until_in_force), nullptr);
    webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(view.get()), filter);
  }
  rules.views.clear();
  std::vector<ObjectPtr<WebKitPolicyDecision>> held = std::move(rules.held);
  rules.held.clear();
  for (const ObjectPtr<WebKitPolicyDecision>& decision : held) webkit_policy_decision_use(decision.get());
}

void on_compiled(GObject* store, GAsyncResult* result, gpointer);

// Asks the store to compile the rules and keep them.
void compile() {
  BlockRules& rules = block_rules();
  rules.compiling = true;
  GBytes* source = g_bytes_new(rules.source.data(), rules.source.size());
  webkit_user_content_filter_store_save(rules.store.get(), rules.identifier.c_str(), source, nullptr, on_compiled,
                                        nullptr);
  g_bytes_unref(source);
}

// Why no file can be made in the folder (made first if missing), if so. The
// engine's own failure would not say, and would leave its work file behind.
std::optional<std::string> cannot_write(const std::string& folder) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return std::strerror(errno);
  std::string probe = folder + "/.probe-XXXXXX";
  int descriptor = g_mkstemp(probe.data());
  if (descriptor < 0) return std::strerror(errno);
  close(descriptor);
  g_remove(probe.c_str());
  return std::nullopt;
}

[[noreturn]] void stop_without_rules(const std::string& detail) {
  // Nothing loads without them.
  runtime::fatal_stop(std::string("Failed to setup app: ") +
                      ShellError("web view", "cannot compile the rules that keep the network away from the local app "
                                             "host: " + detail)
                          .what());
}

// A folder that cannot be written (a read-only one, or a file in its place)
// keeps the rules from being stored, not from being in force: they are
// compiled into a temporary store instead, which goes once they are in force.
void compile_in_temporary_store(const std::string& failure) {
  BlockRules& rules = block_rules();
  rules.storeFailure = "in " + rules.storeFolder + ": " + failure;
  std::string error;
  rules.temporaryStore = HeldFolder::make(g_get_tmp_dir(), "kiosque-content-filters-", error);
  if (!rules.temporaryStore) {
    stop_without_rules(rules.storeFailure + "; and no temporary folder: in " + g_get_tmp_dir() + ": " + error);
  }
  std::fprintf(stderr,
               "kiosque: the rules that keep the network away from the local app host cannot be kept in %s (%s);"
               " they are compiled at each start\n",
               rules.storeFolder.c_str(), failure.c_str());
  rules.store.reset(webkit_user_content_filter_store_new(rules.temporaryStore->path().c_str()));
  compile();
}

void on_compiled(GObject* store, GAsyncResult* result, gpointer) {
  BlockRules& rules = block_rules();
  GError* error = nullptr;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
  rules.compiling = false;
  guarded(*rules.shell, [&] {
    if (rules.ending) {
      g_clear_error(&error);
      if (filter != nullptr) webkit_user_content_filter_unref(filter);
      return;
    }
    if (filter == nullptr) {
      std::string failure = error != nullptr ? error->message : "unknown error";
      g_clear_error(&error);
      if (rules.temporaryStore) {
        rules.temporaryStore.reset();
        stop_without_rules(rules.storeFailure + "; in a temporary folder: " + failure);
      }
      compile_in_temporary_store(failure);
      return;
    }
    put_in_force(filter);
    // The engine holds the compiled rules open and hands them to its
    // processes as they are: the temporary store can go at once.
    rules.temporaryStore.reset();
    // Compiling leaves the engine's freed working memory with the allocator;
    // give it back once the page has what it waits for.
    g_idle_add_full(
        G_PRIORITY_LOW, [](gpointer) -> gboolean {
          malloc_trim(0);
          return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
  });
}

void on_read(GObject* store, GAsyncResult* result, gpointer) {
  BlockRules& rules = block_rules();
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_load_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, nullptr);
  guarded(*rules.shell, [&] {
    if (rules.ending) {
      if (filter != nullptr) webkit_user_content_filter_unref(filter);
      return;
    }
    if (filter != nullptr) {
      put_in_force(filter);
      return;
    }
    // Not compiled yet, or by another version of the engine.
    if (std::optional<std::string> failure = cannot_write(rules.storeFolder)) {
      compile_in_temporary_store(*failure);
    } else {
      compile();
    }
  });
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer) {
  // Only what the engine refused to load: a load given up for another one
  // stays given up, and so does one whose decision was to ignore it (a
  // redirect answered below already has its page on the way).
  if (error->domain != WEBKIT_POLICY_ERROR ||
      error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) {
    return FALSE;
  }
  std::optional<std::string> local = local_scheme_form(failing_uri);
  if (!local) return FALSE;
  webkit_web_view_load_uri(view, local->c_str());
  return TRUE;
}

// A redirect of the main frame to the local app host. The engine refuses it
// as it refuses any load there, but then reports the address that redirected,
// not the one refused; so it is answered here, before anything is sent, from
// the embedded pages as a navigation there is. The view's address is already
// the one that the main frame's redirect leads to; a frame's redirect leaves
// it as it was, and the frame stays refused.
gboolean answer_redirect_locally(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (!webkit_navigation_action_is_redirect(action)) return FALSE;
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const char* shown = webkit_web_view_get_uri(view);
  if (target == nullptr || shown == nullptr || std::strcmp(target, shown) != 0) return FALSE;
  std::optional<std::string> local = local_scheme_form(target);
  if (!local) return FALSE;
  webkit_policy_decision_ignore(decision);
  webkit_web_view_load_uri(view, local->c_str());
  return TRUE;
}

}  // namespace

void block_local_web_form(Shell& shell, WebKitWebView* view) {
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(answer_redirect_locally), nullptr);
  BlockRules& rules = block_rules();
  if (rules.filter != nullptr) {
    webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(view), rules.filter);
    return;
  }
  g_signal_connect(view, "decide-policy", G_CALLBACK(hold_until_in_force), nullptr);
  rules.views.emplace_back(WEBKIT_WEB_VIEW(g_object_ref(view)));
  if (rules.store) return;  // already on their way

  rules.shell = &shell;
  rules.source = local_web_form_block_rules();
  // Named after their text, so that rules compiled from another text are never
  // read back for these.
  CharPtr digest(g_compute_checksum_for_string(G_CHECKSUM_SHA256, rules.source.c_str(),
                                               static_cast<gssize>(rules.source.size())));
  rules.identifier = "kiosque-local-web-form-" + std::string(digest.get(), 16);
  WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(webkit_web_view_get_context(view));
  CharPtr folder(
      g_build_filename(webkit_website_data_manager_get_base_cache_directory(data), "content-filters", nullptr));
  rules.storeFolder = folder.get();
  rules.store.reset(webkit_user_content_filter_store_new(folder.get()));
  webkit_user_content_filter_store_load(rules.store.get(), rules.identifier.c_str(), nullptr, on_read, nullptr);
}

void finish_local_web_form_rules() {
  BlockRules& rules = block_rules();
  rules.ending = true;
  // The ending's deadline bounds this wait.
  while (rules.compiling) g_main_context_iteration(nullptr, TRUE);
  rules.temporaryStore.reset();
}

}  // namespace kiosque::gtk
