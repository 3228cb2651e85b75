/*
 * Prepares page scripts by substituting values into a copy of the template, one placeholder at a
 * time.
 */
#include "script_template.h"

#include <nlohmann/json.hpp>

namespace kiosque {

std::string json_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

std::string fill_template(std::string_view script,
                          std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string text(script);
  for (const auto& [placeholder, value] : values) {
    // The search resumes after the inserted value, so a value containing its own placeholder is
    // not expanded again.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
      text.replace(at, placeholder.size(), value);
    }
  }
  return text;
}

}  // namespace kiosque
