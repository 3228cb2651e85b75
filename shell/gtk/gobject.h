// Owners for GLib objects and allocations.
#pragma once

#include <glib-object.h>

#include <memory>

namespace kiosque::gtk {

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct Free {
  void operator()(gpointer memory) const { g_free(memory); }
};
using CharPtr = std::unique_ptr<char, Free>;

}  // namespace kiosque::gtk
