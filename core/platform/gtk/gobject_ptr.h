// SPDX-License-Identifier: MIT
// The one place that knows GLib's ownership rules.
#pragma once

#include <glib-object.h>

#include <memory>

namespace corvella::platform::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Owns one reference. Floating references (GtkWidget, JSCValue from some constructors) must be
// sunk with g_object_ref_sink before they are put in here, or the first unref frees an object
// that its container still uses.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

template <class T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

// GBytes is a boxed type, not a GObject: it has its own unref.
struct GBytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

}  // namespace corvella::platform::gtk
