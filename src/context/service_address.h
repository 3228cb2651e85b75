#pragma once

#include <string_view>

namespace orvelane {

// The address of the school-management service: its origin, set by the build,
// followed by "/tarvin/". Each program is built against one.
extern const std::string_view service_address;

}  // namespace orvelane
