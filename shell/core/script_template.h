// Page scripts are prepared from templates whose "__TEMPLATE_name__"
// placeholders take values written in as JSON or as script text.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace kiosque {

// The text as a JSON string, quotes and escapes included.
std::string json_string(std::string_view text);

// The template with every placeholder replaced by its value, in order.
std::string fill_template(std::string_view script,
                          std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace kiosque
