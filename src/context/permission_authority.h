// The permission data that the shell checks every page request against.
#pragma once

namespace orvelane {

struct PermissionAuthority {};

PermissionAuthority build_permission_authority();

}  // namespace orvelane
