/*
 * Works out the user's base folders from the environment and, from them, the web engine's data
 * folder. user_base_directories takes one snapshot, which the other functions receive as `base`;
 * web_engine_data_folder sends a configured path through expand_base_directory_variables, or falls
 * back to local data plus identifier.
 */
#include "app_directories.h"

#include <glib.h>

#include <cstdlib>
#include <filesystem>

namespace kiosque {
namespace {

// An unset or empty HOME falls back to GLib's answer; a relative HOME is taken as it stands,
// unlike the XDG values.
std::string home_folder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  return g_get_home_dir();
}

// An XDG folder variable, or the home folder joined with its usual place.
std::string xdg_folder(const char* variable, const std::string& home, std::string_view usual) {
  const char* value = std::getenv(variable);
  // An empty value is not absolute either, so it too gives the usual place: home "/home/u" and
  // ".cache" make "/home/u/.cache".
  if (value != nullptr && g_path_is_absolute(value)) return value;
  return (std::filesystem::path(home) / usual).string();
}

bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

// The pointer leads into `base` and is good only while that lives; null means an unknown name.
// Names are case-sensitive.
const std::string* variable_value(std::string_view name, const BaseDirectories& base) {
  if (name == "HOME") return &base.home;
  if (name == "DATA") return &base.data;
  if (name == "LOCALDATA") return &base.localData;
  if (name == "CACHE") return &base.cache;
  if (name == "CONFIG") return &base.config;
  if (name == "TEMP") return &base.temp;
  return nullptr;
}

}  // namespace

BaseDirectories user_base_directories() {
  BaseDirectories base;
  base.home = home_folder();
  base.data = xdg_folder("XDG_DATA_HOME", base.home, ".local/share");
  base.localData = base.data;
  base.cache = xdg_folder("XDG_CACHE_HOME", base.home, ".cache");
  base.config = xdg_folder("XDG_CONFIG_HOME", base.home, ".config");
  const char* temp = std::getenv("TMPDIR");
  base.temp = temp != nullptr && g_path_is_absolute(temp) ? temp : "/tmp";
  return base;
}

std::string expand_base_directory_variables(std::string_view path, const BaseDirectories& base) {
  std::string expanded;
  std::size_t at = 0;
  // With data "/d", "$DATA/x$5" gives "/d/x$5": the name ends at "/", and a digit cannot start a
  // name, so the second "$" stays. A name is read as far as it goes, so "$DATAX" throws. Inserted
  // values are not scanned again.
  while (at < path.size()) {
    std::size_t dollar = path.find('$', at);
    if (dollar == std::string_view::npos) {
      expanded.append(path.substr(at));
      break;
    }
    expanded.append(path.substr(at, dollar - at));
    std::size_t end = dollar + 1;
    if (end < path.size() && is_name_start(path[end])) {
      while (end < path.size() && is_name_char(path[end])) ++end;
    }
    std::string_view name = path.substr(dollar + 1, end - dollar - 1);
    if (name.empty()) {
      expanded.push_back('$');
    } else if (const std::string* value = variable_value(name, base)) {
      expanded.append(*value);
    } else {
      throw AppDirectoriesError("unknown base directory variable `$" + std::string(name) + "`");
    }
    at = end;
  }
  return expanded;
}

std::string web_engine_data_folder(const orvelane::ShellConfiguration& configuration, const BaseDirectories& base) {
  const auto& override_setting = configuration.application.appDirectoriesOverride;
  if (override_setting) {
    if (const auto* one_folder = std::get_if<std::string>(&*override_setting)) {
      return expand_base_directory_variables(*one_folder, base);
    }
    const auto& per_kind = std::get<orvelane::AppDirectoriesPerKind>(*override_setting);
    // A per-kind override without a local-data folder falls through to the default below.
    if (per_kind.localData) return expand_base_directory_variables(*per_kind.localData, base);
  }
  return (std::filesystem::path(base.localData) / configuration.identifier).string();
}

}  // namespace kiosque
