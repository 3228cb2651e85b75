#include "url.h"

#include <glib.h>

#include <memory>

#include "diagnostic_text.h"

namespace orvelane {

Url parse_url(std::string_view text) {
  // GLib reads the text only up to its first zero byte.
  if (text.find('\0') != std::string_view::npos) throw UrlError("URI holds a zero byte");
  std::string owned(text);
  GError* error = nullptr;
  GUri* uri = g_uri_parse(owned.c_str(), G_URI_FLAGS_ENCODED, &error);
  if (uri == nullptr) {
    std::string message = error != nullptr ? error->message : "invalid URL";
    g_clear_error(&error);
    // GLib quotes the text it refuses as it was given.
    throw UrlError(printable_text(message));
  }
  std::unique_ptr<GUri, decltype(&g_uri_unref)> owner(uri, g_uri_unref);
  std::unique_ptr<char, decltype(&g_free)> written(g_uri_to_string(uri), g_free);
  return Url{written.get()};
}

}  // namespace orvelane
