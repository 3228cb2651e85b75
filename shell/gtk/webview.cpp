#include <errno.h>
#include <glib/gstdio.h>

#include <cstring>

#include "gobject.h"
#include "local_web_form.h"
#include "shell.h"
#include "shell/core/app_directories.h"
#include "shell/core/local_scheme.h"
#include "shell/core/names.h"
#include "shell/core/page_request.h"
#include "shell/core/shell_error.h"
#include "shell/core/window_url.h"

namespace kiosque::gtk {
namespace {

struct ViewState {
  Shell* shell;
  std::string windowLabel;
  std::string webviewLabel;
  WebKitWebView* view;
};

std::string js_string(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Settles the page's pending call through the callback it registered.
void send_reply(WebKitWebView* view, std::uint32_t callback, const Reply& reply) {
  std::string script = "(function(){const f=window[\"_" + std::to_string(callback) + "\"];if(f)f(" +
                       js_string(reply.value) + ");})();";
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void on_page_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto& state = *static_cast<ViewState*>(data);
  guarded(*state.shell, [&] {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    CharPtr text(jsc_value_to_string(value));
    nlohmann::json message = nlohmann::json::parse(text.get(), nullptr, false);
    if (!message.is_object() || !message["cmd"].is_string() || !message["callback"].is_number_unsigned() ||
        !message["error"].is_number_unsigned()) {
      return;  // not a request of the bridge
    }
    PageRequest request;
    request.command = message["cmd"].get<std::string>();
    request.payload = message.value("payload", nlohmann::json::object());
    if (message.contains("options") && message["options"].is_object()) {
      const auto& headers = message["options"].value("headers", nlohmann::json::object());
      if (headers.is_object()) {
        for (const auto& [name, header] : headers.items()) {
          if (header.is_string()) request.headers[name] = header.get<std::string>();
        }
      }
    }
    if (message.contains("invokeKey") && message["invokeKey"].is_string()) {
      request.invokeKey = message["invokeKey"].get<std::string>();
    }
    const char* uri = webkit_web_view_get_uri(state.view);
    request.pageUrl = uri != nullptr ? uri : "";
    request.windowLabel = state.windowLabel;
    request.webviewLabel = state.webviewLabel;
    std::optional<Reply> reply = handle_page_request(*state.shell->app, request);
    if (!reply) return;  // dropped: the page gets no answer
    auto callback = message[reply->ok ? "callback" : "error"].get<std::uint64_t>();
    send_reply(state.view, static_cast<std::uint32_t>(callback), *reply);
  });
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
  webkit_user_content_manager_register_script_message_handler(content, handler.c_str());

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, nullptr));
  g_object_unref(content);
  WebKitSettings* web_settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_javascript(web_settings, !settings.javascriptDisabled);
  if (settings.userAgent) webkit_settings_set_user_agent(web_settings, settings.userAgent->c_str());
  webkit_settings_set_enable_developer_extras(web_settings, settings.devtools.value_or(false));

  auto* state = new ViewState{&shell, settings.label, settings.label, view};
  std::string signal = "script-message-received::" + handler;
  g_signal_connect_data(webkit_web_view_get_user_content_manager(view), signal.c_str(), G_CALLBACK(on_page_message),
                        state, [](gpointer data, GClosure*) { delete static_cast<ViewState*>(data); },
                        GConnectFlags{});
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  block_local_web_form(shell, view);
  std::string address = resolve_window_url(shell.app->context.configuration, settings.url);
  webkit_web_view_load_uri(view, address.c_str());
}

}  // namespace kiosque::gtk
