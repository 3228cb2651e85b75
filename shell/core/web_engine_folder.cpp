/*
 * Turns a fixed-runtime install mode into an environment variable holding a folder path. The
 * one-argument form finds the running executable and passes it on; the longer form joins the paths
 * and calls the setter. A failure there ends in a fatal stop.
 */
#include "web_engine_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "runtime/fatal_stop.h"

namespace kiosque {
namespace {

[[noreturn]] void refused(const std::string& path, const std::string& error) {
  // A zero character is shown, not written raw to standard error.
  std::string shown;
  for (char c : path) {
    if (c == '\0') {
      shown += "\\0";
    } else {
      shown += c;
    }
  }
  runtime::fatal_stop("failed to set environment variable `" + std::string(kWebEngineFolderVariable) + "` to `" + shown +
             "`: " + error);
}

}  // namespace

std::optional<std::string> executable_path() {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::nullopt;
    // readlink neither terminates the text nor reports truncation, so a completely filled buffer
    // is ambiguous: 256 bytes read into 256 means another try with 512.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);  // the path may have been cut short
  }
}

void apply_fixed_web_engine_folder(const orvelane::WebEngineInstallMode& mode,
                                   const std::optional<std::string>& executable, EnvironmentSetter set) {
  const auto* fixed = std::get_if<orvelane::FixedRuntimeFolder>(&mode);
  if (fixed == nullptr || !executable) return;
  std::filesystem::path folder = std::filesystem::path(*executable).parent_path();
  // A bare file name has no parent folder.
  if (folder.empty()) return;
  // With executable /opt/app/bin/shell and path "engine" this gives /opt/app/bin/engine; an
  // absolute path replaces the folder altogether.
  std::string joined = (folder / fixed->path).string();
  // The setter takes a C string, which would end silently at the first zero.
  if (joined.find('\0') != std::string::npos) refused(joined, "the text holds a zero character");
  if (set(kWebEngineFolderVariable.data(), joined.c_str(), 1) != 0) {
    int error = errno;
    refused(joined, std::strerror(error));
  }
}

void apply_fixed_web_engine_folder(const orvelane::WebEngineInstallMode& mode) {
  if (!std::holds_alternative<orvelane::FixedRuntimeFolder>(mode)) return;
  apply_fixed_web_engine_folder(mode, executable_path());
}

}  // namespace kiosque
