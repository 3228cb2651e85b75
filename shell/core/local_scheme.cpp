/*
 * Answers a request for a local address from the context's asset table. serve_local_asset turns
 * the address into a decoded path with request_path, tries a few candidates as keys made by
 * asset_key, and builds the response: body, configured headers, origin, content type and policy.
 * Apart from the ".svg" ending, content_type judges by the body's bytes alone, with the help of
 * is_html and matches. Nothing is kept between requests, and when no candidate is found the answer
 * is a 500 response rather than an exception.
 */
#include "local_scheme.h"

#include <algorithm>
#include <array>
#include <optional>

#include "app_core.h"
#include "local_web_form.h"
#include "names.h"

namespace kiosque {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XY" becomes the byte XY; a "%" without two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie within the text, so a cut-off "%4" at the end stays. Decoding runs
    // once: "%2541" gives "%41".
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The bytes as UTF-8, each invalid sequence (its longest valid beginning)
// replaced by one U+FFFD.
std::string utf8_with_replacement(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out += bytes[i++];
      continue;
    }
    std::size_t needed = 0;
    // Bounds for the next byte. The lead byte narrows them for the second byte only, which keeps
    // out overlong forms, surrogates and values above U+10FFFF; after that they go back to 0x80 to
    // 0xBF.
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    bool complete = true;
    for (std::size_t seen = 0; seen < needed; ++seen, ++end) {
      if (end >= bytes.size()) {
        complete = false;
        break;
      }
      auto next = static_cast<unsigned char>(bytes[end]);
      if (next < lower || next > upper) {
        complete = false;
        break;
      }
      lower = 0x80;
      upper = 0xBF;
    }
    if (complete) {
      out.append(bytes.substr(i, end - i));
    } else {
      out += kReplacement;
    }
    // After an incomplete sequence `end` stands at the byte that did not fit, which is then read
    // as a new lead: E2 82 41 gives one U+FFFD and "A"; ED A0 80 gives three U+FFFD.
    i = end;
  }
  return out;
}

// The request's path: the address without query or fragment, after the base
// address, decoded. Empty becomes "index.html".
std::string request_path(std::string_view address) {
  // The cut comes before decoding, so an encoded "%3F" or "%23" remains part of the path.
  address = address.substr(0, address.find_first_of("?#"));
  std::string_view path;
  // An address that is not under the base, or is just the base, leaves `path` empty and so ends as
  // "index.html".
  if (address.size() > names::kLocalBase.size() && address.starts_with(names::kLocalBase)) {
    path = address.substr(names::kLocalBase.size());
  }
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = utf8_with_replacement(percent_decode(path));
  // Done after decoding, so a leading "%2F" goes as well; one slash only.
  if (decoded.starts_with('/')) decoded.erase(0, 1);
  if (decoded.empty()) decoded = "index.html";
  return decoded;
}

// The asset key of a path read as a Windows path under the root: "/" and "\"
// both separate, empty and "." parts fall away, ".." parts stay.
std::string asset_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  // "docs//.\a.js" gives "/docs/a.js"; a path with no parts left, such as ".", gives "/".
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      key += '/';
      key += part;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

struct Signature {
  std::string_view prefix;
  std::string_view mask;  // bytes ANDed with the input first; empty: compare as they are
  std::string_view type;
};

// Signatures of formats that a page folder may hold, in the order they are tried.
constexpr std::array kSignatures = {
    Signature{"%PDF-", "", "application/pdf"},
    Signature{"GIF87a", "", "image/gif"},
    Signature{"GIF89a", "", "image/gif"},
    Signature{"\x89PNG\r\n\x1A\n", "", "image/png"},
    Signature{"\xFF\xD8\xFF", "", "image/jpeg"},
    Signature{"RIFF\0\0\0\0WEBPVP", std::string_view("\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF", 14),
              "image/webp"},
    Signature{std::string_view("\0\0\1\0", 4), "", "image/x-icon"},
};

// The opening tags of the HTML signature, each followed by a space or ">".
constexpr std::array kHtmlOpenings = {"<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1",  "<DIV",
                                      "<FONT",          "<TABLE", "<A",   "<STYLE",  "<TITLE",  "<B",   "<BODY",
                                      "<BR",            "<P",     "<!--"};

bool is_html(std::string_view body) {
  std::size_t start = body.find_first_not_of("\t\n\f\r ");
  if (start == std::string_view::npos) return false;
  body.remove_prefix(start);
  // The first tag after white space decides, whatever its letter case: "\n<!doctype html>" counts.
  // The byte after the tag keeps short names apart: "<br>" does not match "<B", where "r" follows,
  // but matches its own entry.
  for (std::string_view opening : kHtmlOpenings) {
    if (body.size() <= opening.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < opening.size() && same; ++i) {
      char c = body[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      same = c == opening[i];
    }
    char after = body[opening.size()];
    if (same && (after == ' ' || after == '>')) return true;
  }
  return false;
}

bool matches(const Signature& signature, std::string_view body) {
  if (body.size() < signature.prefix.size()) return false;
  for (std::size_t i = 0; i < signature.prefix.size(); ++i) {
    char byte = signature.mask.empty() ? body[i] : static_cast<char>(body[i] & signature.mask[i]);
    if (byte != signature.prefix[i]) return false;
  }
  return true;
}

std::string_view content_type(std::string_view path, std::string_view body) {
  // The order matters: an SVG picture may begin with "<?xml" and would otherwise be called
  // text/xml. An empty body falls through to text/plain.
  if (path.ends_with(".svg")) return "image/svg+xml";
  if (is_html(body)) return "text/html";
  if (body.starts_with("<?xml")) return "text/xml";
  for (const Signature& signature : kSignatures) {
    if (matches(signature, body)) return signature.type;
  }
  // Text unless it holds bytes that text never does.
  for (char c : body) {
    auto byte = static_cast<unsigned char>(c);
    // Tab, line feed, form feed, carriage return and escape (0x1B) are allowed; bytes from 0x7F up
    // count as text too.
    if (byte <= 0x08 || byte == 0x0B || (byte >= 0x0E && byte <= 0x1A) || (byte >= 0x1C && byte <= 0x1F)) {
      return "application/octet-stream";
    }
  }
  return "text/plain";
}

void add_configured_headers(const orvelane::ResponseHeaders& configured,
                            std::vector<std::pair<std::string, std::string>>& headers) {
  const std::pair<const char*, const std::optional<std::string>*> named[] = {
      {"Access-Control-Allow-Credentials", &configured.accessControlAllowCredentials},
      {"Access-Control-Allow-Headers", &configured.accessControlAllowHeaders},
      {"Access-Control-Allow-Methods", &configured.accessControlAllowMethods},
      {"Access-Control-Expose-Headers", &configured.accessControlExposeHeaders},
      {"Access-Control-Max-Age", &configured.accessControlMaxAge},
      {"Cross-Origin-Embedder-Policy", &configured.crossOriginEmbedderPolicy},
      {"Cross-Origin-Opener-Policy", &configured.crossOriginOpenerPolicy},
      {"Cross-Origin-Resource-Policy", &configured.crossOriginResourcePolicy},
      {"Permissions-Policy", &configured.permissionsPolicy},
      {"Service-Worker-Allowed", &configured.serviceWorkerAllowed},
      {"Timing-Allow-Origin", &configured.timingAllowOrigin},
      {"X-Content-Type-Options", &configured.xContentTypeOptions},
  };
  for (const auto& [name, value] : named) {
    if (*value) headers.emplace_back(name, **value);
  }
  if (configured.customHeader) {
    std::string_view custom = *configured.customHeader;
    std::size_t colon = custom.find(':');
    // The text is split at the first colon: "X-Note:  a:b" gives the name "X-Note" and the value
    // "a:b". Without a colon, or with nothing before it, no header is added.
    if (colon != std::string_view::npos && colon > 0) {
      std::string_view value = custom.substr(colon + 1);
      // For a value of spaces alone find_first_not_of gives npos; the minimum then removes the
      // whole rest and leaves an empty value.
      value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
      headers.emplace_back(std::string(custom.substr(0, colon)), std::string(value));
    }
  }
}

std::string policy_text(const orvelane::ContentSecurityPolicy& policy) {
  if (const auto* text = std::get_if<std::string>(&policy)) return *text;
  std::string out;
  // Directives are joined as in "default-src 'self'; img-src 'self' data:"; the separator goes
  // before each but the first, and a directive without sources stands alone.
  for (const auto& [directive, sources] : std::get<1>(policy)) {
    if (!out.empty()) out += "; ";
    out += directive;
    for (const std::string& source : sources) out += " " + source;
  }
  return out;
}

}  // namespace

LocalResponse serve_local_asset(const orvelane::AssetProvider& assets, const orvelane::SecuritySettings& security,
                                std::string_view address) {
  std::string path = request_path(local_scheme_form(address).value_or(std::string(address)));

  std::string found_key;
  std::optional<std::vector<std::uint8_t>> page;
  // "docs" is looked up as "/docs", "/docs.html", "/docs/index.html" and "/index.html", the first
  // hit winning. An unknown path thus gets "/index.html", and only a table without that page too
  // leads to the error below.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    found_key = asset_key(candidate);
    page = assets.lookup(found_key);
    if (page) break;
  }

  LocalResponse response;
  if (!page) {
    response.status = 500;
    response.headers = {{"Access-Control-Allow-Origin", std::string(names::kLocalWebOrigin)},
                        {"Content-Type", "text/plain"}};
    response.body = "asset not found: " + path;
    return response;
  }

  std::string_view bytes(reinterpret_cast<const char*>(page->data()), page->size());
  // Only a ".html" asset is repaired to valid UTF-8; other assets may be binary and go out
  // unchanged. The key is tested and not the path, which may lack the ending.
  response.body = found_key.ends_with(".html") ? utf8_with_replacement(bytes) : std::string(bytes);
  if (security.responseHeaders) add_configured_headers(*security.responseHeaders, response.headers);
  response.headers.emplace_back("Access-Control-Allow-Origin", names::kLocalWebOrigin);
  response.headers.emplace_back("Content-Type", content_type(path, response.body));
  if (security.contentSecurityPolicy) {
    response.headers.emplace_back("Content-Security-Policy", policy_text(*security.contentSecurityPolicy));
  }
  return response;
}

LocalResponse serve_local_request(AppCore& app, std::string_view address) {
  // The context must hold an asset table by the time of the first request.
  return serve_local_asset(*app.context.assetTable, app.context.configuration.application.security, address);
}

}  // namespace kiosque
