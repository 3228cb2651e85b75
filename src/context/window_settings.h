// One window's settings, under the keys of the configuration format.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "url.h"

namespace orvelane {

struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
  bool operator==(const Color&) const = default;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};

struct PreventOverflowMargin {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PreventOverflowMargin&) const = default;
};
using PreventOverflow = std::variant<bool, PreventOverflowMargin>;

enum class Theme { light, dark };
enum class TitleBarStyle { visible, transparent, overlay };
enum class BackgroundThrottling { disabled, suspend, throttle };
enum class ScrollBarStyle { standard, fluentOverlay };  // written "default", "fluentOverlay"

struct WindowEffects {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<Color> color;
  bool operator==(const WindowEffects&) const = default;
};

// Where a window goes first: an external URL, as the URL parser writes it out;
// the path of a local page, which the shell resolves against its local app
// origin; or a URL loaded exactly as written, kept as written.
struct WindowUrl {
  enum class Kind { external, app, custom };
  Kind kind = Kind::app;
  std::string value = "index.html";
  bool operator==(const WindowUrl&) const = default;
};

struct WindowSettings {
  std::string label = "main";
  bool create = true;
  WindowUrl url;
  std::optional<std::string> userAgent;
  bool dragDropEnabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> minWidth;
  std::optional<double> minHeight;
  std::optional<double> maxWidth;
  std::optional<double> maxHeight;
  std::optional<PreventOverflow> preventOverflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = std::string(kDefaultTitle);
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool alwaysOnBottom = false;
  bool alwaysOnTop = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  std::optional<std::string> windowClassname;
  bool noRedirectionBitmap = false;
  std::optional<Theme> theme;
  TitleBarStyle titleBarStyle = TitleBarStyle::visible;
  std::optional<LogicalPosition> trafficLightPosition;
  bool hiddenTitle = false;
  bool acceptFirstMouse = false;
  std::optional<std::string> tabbingIdentifier;
  std::optional<std::string> additionalBrowserArgs;
  bool shadow = true;
  std::optional<WindowEffects> windowEffects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<Url> proxyUrl;
  bool zoomHotkeysEnabled = false;
  bool browserExtensionsEnabled = false;
  bool useHttpsScheme = false;
  std::optional<bool> devtools;
  std::optional<Color> backgroundColor;
  std::optional<BackgroundThrottling> backgroundThrottling;
  bool javascriptDisabled = false;
  bool allowLinkPreview = true;
  bool disableInputAccessoryView = false;
  std::optional<std::string> dataDirectory;
  std::optional<std::array<std::uint8_t, 16>> dataStoreIdentifier;
  ScrollBarStyle scrollBarStyle = ScrollBarStyle::standard;
  bool limitNavigationsToAppBoundDomains = false;
  std::optional<std::string> activityName;
  std::optional<std::string> createdByActivityName;
  std::optional<std::string> requestedBySceneIdentifier;
  bool generalAutofillEnabled = true;

  // The title of a window whose settings give none.
  static constexpr std::string_view kDefaultTitle = "Kiosque";

  bool operator==(const WindowSettings&) const = default;
};

class WindowSettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads one window's settings from a JSON document (an object). Keys may be
// given under their camelCase name or any alias; an absent key takes its
// default. Every refusal is a WindowSettingsError: an unknown or repeated key,
// a value of the wrong type or out of range, a label of other characters than
// letters, digits, "-", "/", ":" and "_", a text with a zero byte (texts are
// handed on as C strings), or text that is not JSON. Its
// message shows the document's text in whole characters, with control
// characters and zero bytes escaped.
WindowSettings read_window_settings(std::string_view json_text);

// The accepted names and aliases of a key, the name first.
const std::vector<std::vector<std::string_view>>& window_settings_keys();

// The program's one window: "main", on the service address, 1280 x 820
// logical pixels, at least 380 x 600, centred. Throws UrlError when the
// address is refused.
WindowSettings main_window_settings(std::string_view service_address, std::string title);

}  // namespace orvelane
