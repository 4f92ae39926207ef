#include "fake_pointer.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace scenario {

namespace {
Display* display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }
}  // namespace

void pointer_move(int x, int y) {
  XTestFakeMotionEvent(display(), -1, x, y, 0);
  XFlush(display());
}

void pointer_button(bool pressed) {
  XTestFakeButtonEvent(display(), 1, pressed ? True : False, 0);
  XFlush(display());
}

}  // namespace scenario
