// The resources of the program's own module. On Windows the build puts them
// into the program file; here a table compiled into the program stands in for
// them (tools/icon_group writes it), so that a test program can link another.
#pragma once

#include <cstddef>

#include "win32/types.h"

namespace win32 {

// Resource types, as RT_ICON and RT_GROUP_ICON number them.
inline constexpr WORD kIconResource = 3;
inline constexpr WORD kIconGroupResource = 14;

// One resource with an integer number: an icon image (PNG, or a DIB as in an
// .ico file) or an icon group's directory.
struct Resource {
  WORD type;
  WORD id;
  WORD language;
  const BYTE* data;
  std::size_t size;
};

struct ResourceTable {
  const Resource* entries;
  std::size_t count;
};

// Defined by the resource table that the program links.
extern const ResourceTable own_module_resources;

}  // namespace win32
