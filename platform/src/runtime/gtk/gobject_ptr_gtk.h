// Owning holders for GLib/GObject pointers, so that every reference is dropped exactly once.
#pragma once

#include <glib-object.h>

#include <memory>

namespace platform::gtk {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already owns (a "transfer full" result).
template <class T>
GObjectPtr<T> adopt(T* p) {
  return GObjectPtr<T>(p);
}
// Adds a reference of our own (a "transfer none" result we keep).
template <class T>
GObjectPtr<T> retain(T* p) {
  if (p) g_object_ref(p);
  return GObjectPtr<T>(p);
}

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GBytesUnref {
  void operator()(GBytes* b) const {
    if (b) g_bytes_unref(b);
  }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GVariantUnref {
  void operator()(GVariant* v) const {
    if (v) g_variant_unref(v);
  }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

}  // namespace platform::gtk
