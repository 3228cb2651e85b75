// The error of a failed shell build or set-up.
#pragma once

#include <stdexcept>
#include <string>

namespace kiosque {

class ShellError : public std::runtime_error {
 public:
  // `kind` names the kind of error ("event loop", "plugin initialisation", ...).
  ShellError(std::string kind, std::string detail)
      : std::runtime_error(kind + ": " + detail), kind_(std::move(kind)), detail_(std::move(detail)) {}
  const std::string& kind() const noexcept { return kind_; }
  const std::string& detail() const noexcept { return detail_; }
  // The rendering that follows the start-failure text.
  std::string diagnostic() const { return what(); }

 private:
  std::string kind_;
  std::string detail_;
};

}  // namespace kiosque
