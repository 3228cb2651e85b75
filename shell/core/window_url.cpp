#include "window_url.h"

#include <glib.h>

#include <memory>

#include "names.h"
#include "shell_error.h"

namespace kiosque {

std::string resolve_window_url(const orvelane::ShellConfiguration& configuration, const orvelane::WindowUrl& url) {
  if (url.kind != orvelane::WindowUrl::Kind::app) return url.value;

  std::string base(names::kLocalBase);
  const auto& source = configuration.build.frontendSource;
  if (source) {
    if (const auto* address = std::get_if<orvelane::Url>(&*source)) base = address->text;
  }
  // A local page path is relative to the root of the pages, whatever its
  // leading slashes; resolving also settles "." and ".." segments.
  std::string path = url.value;
  std::size_t first = path.find_first_not_of('/');
  path.erase(0, first == std::string::npos ? path.size() : first);

  GError* error = nullptr;
  std::unique_ptr<char, decltype(&g_free)> resolved(
      g_uri_resolve_relative(base.c_str(), path.c_str(), G_URI_FLAGS_ENCODED, &error), g_free);
  if (!resolved) {
    std::string detail = error != nullptr ? error->message : "invalid address";
    g_clear_error(&error);
    throw ShellError("window", "cannot resolve the page path `" + url.value + "` against " + base + ": " + detail);
  }
  return resolved.get();
}

}  // namespace kiosque
