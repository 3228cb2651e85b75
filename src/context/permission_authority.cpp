#include "permission_authority.h"

namespace orvelane {

PermissionAuthority build_permission_authority() { return {}; }

}  // namespace orvelane
