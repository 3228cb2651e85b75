#include <errno.h>
#include <glib/gstdio.h>

#include <cstring>

#include "gobject.h"
#include "local_web_form.h"
#include "shell.h"
#include "shell/core/app_directories.h"
#include "shell/core/local_scheme.h"
#include "shell/core/names.h"
#include "shell/core/page_message.h"
#include "shell/core/shell_error.h"
#include "shell/core/window_url.h"

namespace kiosque::gtk {
namespace {

struct ViewState {
  Shell* shell;
  std::string windowLabel;
  std::string webviewLabel;
  // The address of the page in the view: the one last committed. While a
  // navigation is under way the view's address is already the one it goes
  // to, but the page that sends requests is still the old one.
  std::string committedUrl;
};

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  static_cast<ViewState*>(data)->committedUrl = uri != nullptr ? uri : "";
}

// Answers a request on the engine's reply channel. A refusal comes to the
// page as the engine's error with the text as its message, which costs least;
// a text that holds a zero byte, which that message cannot carry, comes as a
// bare string. A result comes as a one-element array. A request left without
// an answer is dropped: the engine then settles the message with nothing, and
// the page's bridge leaves its call pending.
void send_reply(WebKitScriptMessageReply* channel, JSCContext* context, const Reply& reply) {
  std::string text;
  if (!reply.ok) {
    text = reply.value.is_string() ? reply.value.get<std::string>() : reply.value.dump();
    if (text.find('\0') == std::string::npos) {
      webkit_script_message_reply_return_error_message(channel, text.c_str());
      return;
    }
  }
  JSCValue* answer;
  if (reply.ok) {
    std::string json = "[";
    json += reply.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    json += ']';
    answer = jsc_value_new_from_json(context, json.c_str());
  } else {
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    answer = jsc_value_new_string_from_bytes(context, bytes);
    g_bytes_unref(bytes);
  }
  webkit_script_message_reply_return_value(channel, answer);
  g_object_unref(answer);
}

gboolean on_page_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* channel,
                         gpointer data) {
  auto& state = *static_cast<ViewState*>(data);
  guarded(*state.shell, [&] {
    // The bridge sends text; anything else is no request. As bytes, for the
    // whole text: a zero byte would end a C string.
    std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes(
        jsc_value_is_string(value) ? jsc_value_to_string_as_bytes(value) : nullptr, g_bytes_unref);
    std::string_view text;
    if (bytes) {
      gsize size = 0;
      const void* start = g_bytes_get_data(bytes.get(), &size);
      text = std::string_view(static_cast<const char*>(start), size);
    }
    MessageSource source{state.committedUrl, state.windowLabel, state.webviewLabel};
    std::optional<Reply> reply = handle_page_message(*state.shell->app, text, source);
    if (reply) send_reply(channel, jsc_value_get_context(value), *reply);
  });
  return TRUE;
}

// A request on the local app scheme: looked up on a worker thread, answered
// on the main thread, where the web engine wants its requests finished.
struct LocalLookup {
  Shell* shell;
  std::string address;
};

void finish_local_request(GObject* source, GAsyncResult* result, gpointer) {
  auto* request = WEBKIT_URI_SCHEME_REQUEST(source);
  GError* error = nullptr;
  std::unique_ptr<LocalResponse> response(
      static_cast<LocalResponse*>(g_task_propagate_pointer(G_TASK(result), &error)));
  if (!response) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = static_cast<char*>(g_malloc(response->body.size() + 1));
  std::memcpy(body, response->body.data(), response->body.size());
  ObjectPtr<GInputStream> stream(
      g_memory_input_stream_new_from_data(body, static_cast<gssize>(response->body.size()), g_free));
  ObjectPtr<WebKitURISchemeResponse> answer(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response->body.size())));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response->status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response->headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

void look_up_local_request(GTask* task, gpointer, gpointer data, GCancellable*) {
  const auto& lookup = *static_cast<const LocalLookup*>(data);
  try {
    auto* response = new LocalResponse(serve_local_request(*lookup.shell->app, lookup.address));
    g_task_return_pointer(task, response, [](gpointer done) { delete static_cast<LocalResponse*>(done); });
  } catch (const std::exception& error) {
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", error.what());
  }
}

void on_local_request(WebKitURISchemeRequest* request, gpointer data) {
  ObjectPtr<GTask> task(g_task_new(request, nullptr, finish_local_request, nullptr));
  auto* lookup = new LocalLookup{static_cast<Shell*>(data), webkit_uri_scheme_request_get_uri(request)};
  g_task_set_task_data(task.get(), lookup, [](gpointer done) { delete static_cast<LocalLookup*>(done); });
  g_task_run_in_thread(task.get(), look_up_local_request);
}

WebKitWebContext* make_web_context(Shell& shell) {
  std::string folder;
  try {
    folder = web_engine_data_folder(shell.app->context.configuration, user_base_directories());
  } catch (const AppDirectoriesError& error) {
    throw ShellError("web view", error.what());
  }
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    throw ShellError("web view", "cannot create the web engine's data folder " + folder + ": " +
                                     std::strerror(errno));
  }
  CharPtr cache(g_build_filename(folder.c_str(), "cache", nullptr));
  ObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", folder.c_str(), "base-cache-directory", cache.get(), nullptr));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data.get());
  CharPtr cookies(g_build_filename(folder.c_str(), "cookies.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context), cookies.get(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  std::string scheme(names::kLocalScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_local_request, &shell, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                        scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context),
                                                              scheme.c_str());
  return context;
}

}  // namespace

void attach_web_view(Shell& shell, GtkWindow* window, const orvelane::WindowSettings& settings) {
  // One web context for all windows of the run.
  static WebKitWebContext* context = nullptr;
  if (context == nullptr) context = make_web_context(shell);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (const std::string& script : page_initialisation_scripts(*shell.app)) {
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
  }
  std::string handler(names::kMessageHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, nullptr));
  g_object_unref(content);
  WebKitSettings* web_settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_javascript(web_settings, !settings.javascriptDisabled);
  if (settings.userAgent) webkit_settings_set_user_agent(web_settings, settings.userAgent->c_str());
  webkit_settings_set_enable_developer_extras(web_settings, settings.devtools.value_or(false));

  auto* state = new ViewState{&shell, settings.label, settings.label, {}};
  // Deleted with the content manager's handler, once the view has let the
  // manager go; the view's own handler goes with the view.
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state);
  std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect_data(webkit_web_view_get_user_content_manager(view), signal.c_str(), G_CALLBACK(on_page_message),
                        state, [](gpointer data, GClosure*) { delete static_cast<ViewState*>(data); },
                        GConnectFlags{});
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  block_local_web_form(shell, view);
  std::string address = resolve_window_url(shell.app->context.configuration, settings.url);
  webkit_web_view_load_uri(view, address.c_str());
}

}  // namespace kiosque::gtk
