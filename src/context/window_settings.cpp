/*
 * Reads the JSON record of one window into a WindowSettings, and also builds the main window's
 * settings directly in code. The heart is the table in keys(), which ties the accepted names of
 * each setting to a function that checks the JSON value and stores it in its member.
 * read_window_settings first parses the text while watching for repeated keys, then looks up each
 * key in that table and runs its reader. Unknown names and unsuitable values throw
 * WindowSettingsError, so a caller never receives a partly filled record. Settings that the
 * document leaves out keep the defaults of WindowSettings.
 */
#include "window_settings.h"

#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include <glib.h>

#include <nlohmann/json.hpp>

#include "diagnostic_text.h"

namespace orvelane {
namespace {

using json = nlohmann::json;

// Reports the JSON type that was found, not the value itself. It must stay [[noreturn]]:
// read_whole, read_choice and read_color end in a call to it instead of a return statement.
[[noreturn]] void refuse(std::string_view key, std::string_view expected, const json& value) {
  throw WindowSettingsError("invalid value for `" + std::string(key) + "`: expected " + std::string(expected) +
                            ", found " + std::string(value.type_name()));
}

// The name comes from the document, so it is made printable first; the accepted list comes from
// this code and is inserted as it stands, with its backquotes already in place.
[[noreturn]] void refuse_unknown(std::string_view name, std::string_view accepted) {
  throw WindowSettingsError("unknown field `" + printable_text(name) + "`, expected one of " + std::string(accepted));
}

bool read_flag(std::string_view key, const json& value) {
  if (!value.is_boolean()) refuse(key, "a boolean", value);
  return value.get<bool>();
}

// Integers are accepted as well as fractions, so both 800 and 800.5 arrive as doubles.
double read_number(std::string_view key, const json& value) {
  if (!value.is_number()) refuse(key, "a number", value);
  return value.get<double>();
}

// The JSON library stores a non-negative integer as unsigned, so this test turns away -1 and also
// 5.0, which is a floating-point value. The range is compared in 64 bits before narrowing, as
// 4294967296 would otherwise become 0.
std::uint32_t read_whole(std::string_view key, const json& value) {
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= UINT32_MAX) {
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  }
  refuse(key, "a whole number from 0 to 4294967295", value);
}

std::string read_string(std::string_view key, const json& value) {
  if (!value.is_string()) refuse(key, "a string", value);
  return value.get<std::string>();
}

// Every text of the settings is handed on as a C string (a title, a user
// agent, a class name, a path), which would end at a zero byte.
std::string read_text(std::string_view key, const json& value, std::string_view what = "a text") {
  std::string text = read_string(key, value);
  if (text.find('\0') != std::string::npos) {
    throw WindowSettingsError("invalid value for `" + std::string(key) + "`: " + std::string(what) +
                              " cannot hold a zero byte");
  }
  return text;
}

// Lets a setting be given as null, which yields an empty optional; any other value goes to the
// reader, which may throw. Settings read without this wrapper refuse null as a wrong type, unless
// their own reader handles it.
template <class T, class Read>
std::optional<T> read_optional(const json& value, Read read) {
  if (value.is_null()) return std::nullopt;
  return read(value);
}

// Matches the text exactly, including case. The list of names for the message is gathered along
// the way, so it is complete by the time no choice has matched; a value that is not a string takes
// the same path to the refusal.
template <class E>
E read_choice(std::string_view key, const json& value, std::initializer_list<std::pair<std::string_view, E>> choices) {
  std::string expected = "one of";
  for (const auto& [name, choice] : choices) {
    if (value.is_string() && value.get<std::string>() == name) return choice;
    expected += " \"" + std::string(name) + "\"";
  }
  refuse(key, expected, value);
}

std::uint8_t hex_digit(std::string_view digits, std::size_t at) {
  char c = digits[at];
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  throw WindowSettingsError("invalid hex color digit '" + printable_character(digits, at) + "'");
}

// Accepts a text of 3, 6 or 8 hex digits after '#', or a record of channels. The digits are
// counted in bytes, and a character that is not a hex digit is refused by hex_digit once the
// length has been accepted.
Color read_color(std::string_view key, const json& value) {
  if (value.is_string()) {
    std::string text = value.get<std::string>();
    if (text.empty() || text[0] != '#') {
      throw WindowSettingsError("invalid value for `" + std::string(key) +
                                "`: a hex color begins with '#', for example: #fff");
    }
    std::string_view digits = std::string_view(text).substr(1);
    // Joins two digits into one channel, the high one first: "1e" gives 1 * 16 + 14 = 30. The
    // index i + 1 stays in range because the callers have already settled on a length of 6 or 8.
    auto byte = [&](std::size_t i) {
      return static_cast<std::uint8_t>(hex_digit(digits, i) * 16 + hex_digit(digits, i + 1));
    };
    switch (digits.size()) {
      // Each short digit stands for itself doubled, and multiplying by 17 does that: f is 15 * 17
      // = 255, the same as ff, and a is 10 * 17 = 170, the same as aa.
      case 3: {
        auto r = hex_digit(digits, 0), g = hex_digit(digits, 1), b = hex_digit(digits, 2);
        return Color{static_cast<std::uint8_t>(r * 17), static_cast<std::uint8_t>(g * 17),
                     static_cast<std::uint8_t>(b * 17), 255};
      }
      case 6:
        return Color{byte(0), byte(2), byte(4), 255};
      case 8:
        return Color{byte(0), byte(2), byte(4), byte(6)};
      default:
        throw WindowSettingsError(
            "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, #ffffff, or #ffffffff");
    }
  }
  if (value.is_object()) {
    // A record may leave out alpha, which then keeps the default of Color. The names seen are
    // collected because a channel given as 0 could not otherwise be told from a missing one.
    Color color;
    std::set<std::string> seen;
    for (const auto& [name, part] : value.items()) {
      std::uint8_t* target = name == "red"     ? &color.red
                             : name == "green" ? &color.green
                             : name == "blue"  ? &color.blue
                             : name == "alpha" ? &color.alpha
                                               : nullptr;
      if (target == nullptr) refuse_unknown(name, "`red`, `green`, `blue`, `alpha`");
      // Here the refusal names the channel, such as `red`, and not the setting that holds the
      // color.
      if (!part.is_number_unsigned() || part.get<std::uint64_t>() > 255) refuse(name, "a number from 0 to 255", part);
      *target = static_cast<std::uint8_t>(part.get<std::uint64_t>());
      seen.insert(name);
    }
    for (const char* needed : {"red", "green", "blue"}) {
      if (!seen.contains(needed)) throw WindowSettingsError("missing field `" + std::string(needed) + "`");
    }
    return color;
  }
  refuse(key, "a hex color text or a record of red, green, blue and alpha", value);
}

// A label names a window and its web view to the pages and in permission
// checks.
std::string read_label(std::string_view key, const json& value) {
  // Its own check below names a zero byte as the character that it refuses.
  std::string label = read_string(key, value);
  if (label.empty()) throw WindowSettingsError("invalid value for `" + std::string(key) + "`: a label cannot be empty");
  // Walks the label by UTF-8 characters instead of bytes, so letters and digits of any script are
  // accepted. Malformed or cut-off sequences come back as special values that are no letters
  // either, and are refused in the same way.
  for (std::size_t at = 0; at < label.size();) {
    // A zero byte comes back as (gunichar)-2, which is no letter.
    gunichar c = g_utf8_get_char_validated(label.data() + at, static_cast<gssize>(label.size() - at));
    if (!g_unichar_isalpha(c) && !g_unichar_isdigit(c) && c != '-' && c != '/' && c != ':' && c != '_') {
      throw WindowSettingsError("invalid value for `" + std::string(key) +
                                "`: a label may contain only letters, digits, \"-\", \"/\", \":\" and \"_\", "
                                "found '" + printable_character(label, at) + "' in \"" + printable_text(label) + "\"");
    }
    // The step relies on the check above: only a character that was validated within the remaining
    // bytes gets here, so its length from the table cannot carry the position past the end.
    at += static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(label[at])]);
  }
  return label;
}

// Sorts an address into three kinds. One that parses with http or https is external and kept in
// its normalised form; one with another scheme is custom; one that does not parse as an absolute
// URL, such as index.html, is taken as an app address. A failed parse is therefore an ordinary
// outcome here and not an error.
WindowUrl read_window_url(std::string_view key, const json& value) {
  std::string text = read_text(key, value, "an address");
  try {
    Url url = parse_url(text);
    if (url.text.starts_with("http://") || url.text.starts_with("https://")) {
      return WindowUrl{WindowUrl::Kind::external, url.text};
    }
    // Loaded exactly as written, so kept as written.
    return WindowUrl{WindowUrl::Kind::custom, text};
  } catch (const UrlError&) {
    return WindowUrl{WindowUrl::Kind::app, text};
  }
}

// One setting of the table. The first name is the one used in messages about values and in the
// search for duplicates, so it must come first whatever spelling the document uses.
struct Key {
  std::vector<std::string_view> names;  // the camelCase name, then its aliases
  std::function<void(WindowSettings&, std::string_view, const json&)> read;
};

// Member readers, by kind of field.
template <class M>
auto flag(M WindowSettings::*member) {
  // The pointer to member is captured by value because the returned function is stored in the
  // table and outlives this call.
  return [member](WindowSettings& s, std::string_view key, const json& v) { s.*member = read_flag(key, v); };
}
template <class M>
auto number(M WindowSettings::*member) {
  return [member](WindowSettings& s, std::string_view key, const json& v) { s.*member = read_number(key, v); };
}
template <class M>
auto optional_number(M WindowSettings::*member) {
  // The inner function may capture the key by reference, since read_optional calls it at once and
  // does not keep it.
  return [member](WindowSettings& s, std::string_view key, const json& v) {
    s.*member = read_optional<double>(v, [&](const json& x) { return read_number(key, x); });
  };
}
template <class M>
auto optional_text(M WindowSettings::*member) {
  return [member](WindowSettings& s, std::string_view key, const json& v) {
    s.*member = read_optional<std::string>(v, [&](const json& x) { return read_text(key, x); });
  };
}

// Built on the first call and never changed afterwards, so pointers to its entries stay valid. A
// new setting needs an entry here to be accepted at all; duplicate detection, the list of accepted
// names and window_settings_keys() then follow from it. The order of entries is the order in which
// names appear in error messages.
const std::vector<Key>& keys() {
  static const std::vector<Key> table = {
      {{"label"}, [](WindowSettings& s, std::string_view k, const json& v) { s.label = read_label(k, v); }},
      {{"create"}, flag(&WindowSettings::create)},
      {{"url"}, [](WindowSettings& s, std::string_view k, const json& v) { s.url = read_window_url(k, v); }},
      {{"userAgent", "user-agent"}, optional_text(&WindowSettings::userAgent)},
      {{"dragDropEnabled", "drag-drop-enabled"}, flag(&WindowSettings::dragDropEnabled)},
      {{"center"}, flag(&WindowSettings::center)},
      {{"x"}, optional_number(&WindowSettings::x)},
      {{"y"}, optional_number(&WindowSettings::y)},
      {{"width"}, number(&WindowSettings::width)},
      {{"height"}, number(&WindowSettings::height)},
      {{"minWidth", "min-width"}, optional_number(&WindowSettings::minWidth)},
      {{"minHeight", "min-height"}, optional_number(&WindowSettings::minHeight)},
      {{"maxWidth", "max-width"}, optional_number(&WindowSettings::maxWidth)},
      {{"maxHeight", "max-height"}, optional_number(&WindowSettings::maxHeight)},
      {{"preventOverflow", "prevent-overflow"},
       [](WindowSettings& s, std::string_view k, const json& v) {
         if (v.is_null()) {
           // Null leaves the setting absent, which differs from false: false is stored as a
           // PreventOverflow that holds the flag.
           s.preventOverflow.reset();
         } else if (v.is_boolean()) {
           s.preventOverflow = PreventOverflow{v.get<bool>()};
         } else if (v.is_object() && v.size() == 2 && v.contains("width") && v.contains("height")) {
           // The size test together with the two lookups means exactly these keys and no others.
           // The lookups must also come first because operator[] on a constant JSON value may not
           // be given a missing key.
           s.preventOverflow = PreventOverflow{PreventOverflowMargin{read_whole("width", v["width"]),
                                                                     read_whole("height", v["height"])}};
         } else {
           refuse(k, "a boolean or a margin with \"width\" and \"height\"", v);
         }
       }},
      {{"resizable"}, flag(&WindowSettings::resizable)},
      {{"maximizable"}, flag(&WindowSettings::maximizable)},
      {{"minimizable"}, flag(&WindowSettings::minimizable)},
      {{"closable"}, flag(&WindowSettings::closable)},
      {{"title"}, [](WindowSettings& s, std::string_view k, const json& v) { s.title = read_text(k, v); }},
      {{"fullscreen"}, flag(&WindowSettings::fullscreen)},
      {{"focus"}, flag(&WindowSettings::focus)},
      {{"focusable"}, flag(&WindowSettings::focusable)},
      {{"transparent"}, flag(&WindowSettings::transparent)},
      {{"maximized"}, flag(&WindowSettings::maximized)},
      {{"visible"}, flag(&WindowSettings::visible)},
      {{"decorations"}, flag(&WindowSettings::decorations)},
      {{"alwaysOnBottom", "always-on-bottom"}, flag(&WindowSettings::alwaysOnBottom)},
      {{"alwaysOnTop", "always-on-top"}, flag(&WindowSettings::alwaysOnTop)},
      {{"visibleOnAllWorkspaces", "visible-on-all-workspaces"}, flag(&WindowSettings::visibleOnAllWorkspaces)},
      {{"contentProtected", "content-protected"}, flag(&WindowSettings::contentProtected)},
      {{"skipTaskbar", "skip-taskbar"}, flag(&WindowSettings::skipTaskbar)},
      {{"windowClassname"}, optional_text(&WindowSettings::windowClassname)},
      {{"noRedirectionBitmap", "no-redirection-bitmap"}, flag(&WindowSettings::noRedirectionBitmap)},
      {{"theme"},
       [](WindowSettings& s, std::string_view k, const json& v) {
         s.theme = read_optional<Theme>(
             v, [&](const json& x) { return read_choice<Theme>(k, x, {{"light", Theme::light}, {"dark", Theme::dark}}); });
       }},
      {{"titleBarStyle", "title-bar-style"},
       [](WindowSettings& s, std::string_view k, const json& v) {
         // Read without read_optional, so null is refused here, unlike for the theme.
         s.titleBarStyle = read_choice<TitleBarStyle>(k, v,
                                                      {{"visible", TitleBarStyle::visible},
                                                       {"transparent", TitleBarStyle::transparent},
                                                       {"overlay", TitleBarStyle::overlay}});
       }},
      {{"trafficLightPosition", "traffic-light-position"},
       [](WindowSettings& s, std::string_view k, const json& v) {
         s.trafficLightPosition = read_optional<LogicalPosition>(v, [&](const json& x) {
           // As for the overflow margin, the shape is settled before the members are read. The
           // coordinates themselves may be negative or fractional.
           if (!x.is_object() || x.size() != 2 || !x.contains("x") || !x.contains("y")) {
             refuse(k, "a position with \"x\" and \"y\"", x);
           }
           return LogicalPosition{read_number("x", x["x"]), read_number("y", x["y"])};
         });
       }},
      {{"hiddenTitle", "hidden-title"}, flag(&WindowSettings::hiddenTitle)},
      {{"acceptFirstMouse", "accept-first-mouse"}, flag(&WindowSettings::acceptFirstMouse)},
      {{"tabbingIdentifier", "tabbing-identifier"}, optional_text(&WindowSettings::tabbingIdentifier)},
      {{"additionalBrowserArgs", "additional-browser-args"}, optional_text(&WindowSettings::additionalBrowserArgs)},
      {{"shadow"}, flag(&WindowSettings::shadow)},
      {{"windowEffects", "window-effects"},
       [](WindowSettings& s, std::string_view k, const json& v) {
         s.windowEffects = read_optional<WindowEffects>(v, [&](const json& x) {
           if (!x.is_object()) refuse(k, "a record of effects", x);
           // Starts from the defaults and fills in what is given, so an empty record yields
           // effects that are present but hold only defaults. Messages about a member's value name
           // that member, for instance `radius`.
           WindowEffects effects;
           for (const auto& [name, part] : x.items()) {
             if (name == "effects") {
               if (!part.is_array()) refuse(name, "a list of effects", part);
               // The names of effects are checked only for being texts without a zero byte; they
               // are not compared with a list of known effects here.
               for (const auto& effect : part) effects.effects.push_back(read_text(name, effect));
             } else if (name == "state") {
               effects.state = read_optional<std::string>(part, [&](const json& p) { return read_text(name, p); });
             } else if (name == "radius") {
               effects.radius = read_optional<double>(part, [&](const json& p) { return read_number(name, p); });
             } else if (name == "color") {
               effects.color = read_optional<Color>(part, [&](const json& p) { return read_color(name, p); });
             } else {
               refuse_unknown(name, "`effects`, `state`, `radius`, `color`");
             }
           }
           return effects;
         });
       }},
      {{"incognito"}, flag(&WindowSettings::incognito)},
      {{"parent"}, optional_text(&WindowSettings::parent)},
      {{"proxyUrl", "proxy-url"},
       [](WindowSettings& s, std::string_view k, const json& v) {
         s.proxyUrl = read_optional<Url>(v, [&](const json& x) {
           // In contrast to the window's own address, a proxy must be an absolute URL. The
           // parser's error is turned into a WindowSettingsError so that callers see one kind of
           // error, with the key in its text.
           try {
             return parse_url(read_text(k, x, "an address"));
           } catch (const UrlError& error) {
             throw WindowSettingsError("invalid value for `" + std::string(k) + "`: " + error.what());
           }
         });
       }},
      {{"zoomHotkeysEnabled", "zoom-hotkeys-enabled"}, flag(&WindowSettings::zoomHotkeysEnabled)},
      {{"browserExtensionsEnabled", "browser-extensions-enabled"}, flag(&WindowSettings::browserExtensionsEnabled)},
      {{"useHttpsScheme", "use-https-scheme"}, flag(&WindowSettings::useHttpsScheme)},
      {{"devtools"},
       [](WindowSettings& s, std::string_view k, const json& v) {
         // Three states are kept apart: null gives no value, while true and false are explicit
         // choices.
         s.devtools = read_optional<bool>(v, [&](const json& x) { return read_flag(k, x); });
       }},
      {{"backgroundColor", "background-color"},
       [](WindowSettings& s, std::string_view k, const json& v) {
         s.backgroundColor = read_optional<Color>(v, [&](const json& x) { return read_color(k, x); });
       }},
      {{"backgroundThrottling", "background-throttling"},
       [](WindowSettings& s, std::string_view k, const json& v) {
         s.backgroundThrottling = read_optional<BackgroundThrottling>(v, [&](const json& x) {
           return read_choice<BackgroundThrottling>(k, x,
                                                    {{"disabled", BackgroundThrottling::disabled},
                                                     {"suspend", BackgroundThrottling::suspend},
                                                     {"throttle", BackgroundThrottling::throttle}});
         });
       }},
      {{"javascriptDisabled", "javascript-disabled"}, flag(&WindowSettings::javascriptDisabled)},
      {{"allowLinkPreview", "allow-link-preview"}, flag(&WindowSettings::allowLinkPreview)},
      {{"disableInputAccessoryView", "disable-input-accessory-view", "disable_input_accessory_view"},
       flag(&WindowSettings::disableInputAccessoryView)},
      {{"dataDirectory", "data-directory"}, optional_text(&WindowSettings::dataDirectory)},
      {{"dataStoreIdentifier", "data-store-identifier"},
       [](WindowSettings& s, std::string_view k, const json& v) {
         s.dataStoreIdentifier = read_optional<std::array<std::uint8_t, 16>>(v, [&](const json& x) {
           if (!x.is_array() || x.size() != 16) refuse(k, "a list of 16 bytes", x);
           std::array<std::uint8_t, 16> id{};
           for (std::size_t i = 0; i < 16; ++i) {
             // Every element is checked before it is narrowed: 256, -1 and 1.5 are refused instead
             // of being cut to fit a byte.
             if (!x[i].is_number_unsigned() || x[i].get<std::uint64_t>() > 255) refuse(k, "a list of 16 bytes", x);
             id[i] = static_cast<std::uint8_t>(x[i].get<std::uint64_t>());
           }
           return id;
         });
       }},
      {{"scrollBarStyle", "scroll-bar-style"},
       [](WindowSettings& s, std::string_view k, const json& v) {
         // The text "default" maps to an enumerator called standard, as default is a reserved word
         // in C++.
         s.scrollBarStyle = read_choice<ScrollBarStyle>(
             k, v, {{"default", ScrollBarStyle::standard}, {"fluentOverlay", ScrollBarStyle::fluentOverlay}});
       }},
      {{"limitNavigationsToAppBoundDomains", "limit-navigations-to-app-bound-domains"},
       flag(&WindowSettings::limitNavigationsToAppBoundDomains)},
      {{"activityName", "activity-name"}, optional_text(&WindowSettings::activityName)},
      {{"createdByActivityName", "created-by-activity-name"}, optional_text(&WindowSettings::createdByActivityName)},
      {{"requestedBySceneIdentifier", "requested-by-scene-identifier"},
       optional_text(&WindowSettings::requestedBySceneIdentifier)},
      {{"generalAutofillEnabled", "general-autofill-enabled"}, flag(&WindowSettings::generalAutofillEnabled)},
  };
  return table;
}

// Lists aliases along with the main names, in the form `userAgent`, `user-agent`. It is called
// only when an unknown key has been found, so ordinary reads do not pay for building the text.
std::string accepted_names() {
  std::string names;
  for (const Key& key : keys()) {
    for (std::string_view name : key.names) {
      if (!names.empty()) names += ", ";
      names += '`';
      names += name;
      names += '`';
    }
  }
  return names;
}

}  // namespace

// Copies the names out of the table once, without exposing the reader functions. The views refer
// to string literals and so remain valid for the whole run.
const std::vector<std::vector<std::string_view>>& window_settings_keys() {
  static const std::vector<std::vector<std::string_view>> names = [] {
    std::vector<std::vector<std::string_view>> all;
    for (const Key& key : keys()) all.push_back(key.names);
    return all;
  }();
  return names;
}

WindowSettings read_window_settings(std::string_view json_text) {
  // The JSON value keeps only the last of two equal keys, so keys given twice
  // (under one name or under a name and its alias) are caught while parsing.
  std::vector<std::set<std::string>> seen_keys;
  // Holds the first repeated key. It is only noted during parsing and reported afterwards, so a
  // syntax error anywhere in the text takes precedence over it.
  std::optional<std::string> duplicate;
  json::parser_callback_t watch = [&](int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::object_start) {
      // An object starts at the depth of its parent, so the outermost one uses slot 0. Clearing
      // the slot keeps neighbours at the same depth apart: a key used in one nested record may
      // appear again in the next. The slots of enclosing objects are left alone.
      seen_keys.resize(static_cast<std::size_t>(depth) + 1);
      seen_keys[static_cast<std::size_t>(depth)].clear();
    } else if (event == json::parse_event_t::key && !duplicate) {
      std::string name = parsed.get<std::string>();
      // Only keys of the outermost object have aliases. Each is replaced by its main name, so
      // min-width followed by minWidth counts as minWidth twice. Keys of nested records are
      // compared as written.
      if (depth == 1) {
        for (const Key& key : keys()) {
          for (std::string_view alias : key.names) {
            if (alias == name) name = std::string(key.names.front());
          }
        }
      }
      // Keys are reported one level deeper than the start of their object, hence the minus one:
      // the outermost keys come with depth 1 and belong in slot 0.
      auto& level = seen_keys[static_cast<std::size_t>(depth) - 1];
      if (!level.insert(name).second) duplicate = name;
    }
    // Keeps every value in the parsed document; returning false would make the parser drop it.
    return true;
  };
  // The JSON parser takes a zero byte for the end of the text.
  if (std::size_t zero = json_text.find('\0'); zero != std::string_view::npos) {
    throw WindowSettingsError("invalid window settings document: a zero byte at position " + std::to_string(zero));
  }
  json document;
  try {
    document = json::parse(json_text, watch);
  } catch (const json::exception& error) {
    // Not only syntax: a number beyond the range of a double is refused too.
    throw WindowSettingsError("invalid window settings document: " + printable_text(error.what()));
  }
  if (duplicate) throw WindowSettingsError("duplicate field `" + printable_text(*duplicate) + "`");
  // The word "window" merely stands for the document as a whole in the message; it is not a key of
  // the table.
  if (!document.is_object()) refuse("window", "a record of window settings", document);

  WindowSettings settings;
  // The JSON object holds its keys in sorted order, so with several bad settings the one reported
  // is the first by name, not the first in the text. Each reader writes only its own member, so
  // the order does not affect the result.
  for (const auto& [name, value] : document.items()) {
    const Key* found = nullptr;
    for (const Key& key : keys()) {
      for (std::string_view alias : key.names) {
        if (alias == name) found = &key;
      }
    }
    if (found == nullptr) refuse_unknown(name, accepted_names());
    // The main name is passed on even when an alias was used, so a bad value under min-width is
    // reported as `minWidth`.
    found->read(settings, found->names.front(), value);
  }
  return settings;
}

// Does not go through the JSON readers or their checks. Members not set here keep the defaults of
// WindowSettings, and an address that cannot be parsed leaves this function as UrlError, not as
// WindowSettingsError.
WindowSettings main_window_settings(std::string_view service_address, std::string title) {
  WindowSettings window;
  window.label = "main";
  window.url = WindowUrl{WindowUrl::Kind::external, parse_url(service_address).text};
  window.title = std::move(title);
  // No fixed position is given, which leaves the placement to the center flag set below.
  window.x.reset();
  window.y.reset();
  // The opening size further down has to stay at or above this minimum: 1280 against 380 in width
  // and 820 against 600 in height. No maximum is set.
  window.minWidth = 380;
  window.minHeight = 600;
  window.maxWidth.reset();
  window.maxHeight.reset();
  window.width = 1280;
  window.height = 820;
  window.center = true;
  return window;
}

}  // namespace orvelane
