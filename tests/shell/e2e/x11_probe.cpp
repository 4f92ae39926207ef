// A small X11 helper for the end-to-end tests:
//   x11_probe windows NAME     the viewable windows named NAME: "0xID X Y WIDTH HEIGHT" per line
//   x11_probe icon 0xID        a digest of the window's _NET_WM_ICON ("none" when unset)
//   x11_probe click 0xID X Y   a primary-button click at (X, Y) inside the window, through XTest
//   x11_probe drag 0xID X1 Y1 X2 Y2
//                              the primary button pressed at (X1, Y1) inside the window, the pointer
//                              moved to (X2, Y2) in small steps, then released
//   x11_probe wm               the running window manager's name ("none" without one)
//   x11_probe unfocus          takes the input focus away from every window
//   x11_probe focus            the top-level window that holds the input focus ("none" if none)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

void collect(Display* d, Window w, std::vector<Window>& out) {
  out.push_back(w);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
  for (unsigned int i = 0; i < n; ++i) collect(d, children[i], out);
  if (children) XFree(children);
}

int list_windows(Display* d, const char* name) {
  std::vector<Window> all;
  collect(d, DefaultRootWindow(d), all);
  for (Window w : all) {
    char* wm_name = nullptr;
    if (!XFetchName(d, w, &wm_name) || !wm_name) continue;
    const bool match = std::strcmp(wm_name, name) == 0;
    XFree(wm_name);
    XWindowAttributes attrs;
    if (!match || !XGetWindowAttributes(d, w, &attrs) || attrs.map_state != IsViewable) continue;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    std::printf("0x%lx %d %d %d %d\n", w, x, y, attrs.width, attrs.height);
  }
  return 0;
}

int print_icon(Display* d, Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom icon = XInternAtom(d, "_NET_WM_ICON", False);
  if (XGetWindowProperty(d, w, icon, 0, 1L << 24, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
          Success || !data || count == 0) {
    std::puts("none");
    return 0;
  }
  // FNV-1a over the 32-bit values (stored as longs by Xlib).
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  unsigned long long hash = 1469598103934665603ULL;
  for (unsigned long i = 0; i < count; ++i) {
    hash ^= values[i] & 0xffffffffUL;
    hash *= 1099511628211ULL;
  }
  std::printf("%lu %016llx\n", count, hash);
  XFree(data);
  return 0;
}

int click(Display* d, Window w, int x, int y) {
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &child);
  XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  return 0;
}

void pause_ms(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

int drag(Display* d, Window w, int x1, int y1, int x2, int y2) {
  int rx1 = 0, ry1 = 0, rx2 = 0, ry2 = 0;
  Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), x1, y1, &rx1, &ry1, &child);
  XTranslateCoordinates(d, w, DefaultRootWindow(d), x2, y2, &rx2, &ry2, &child);
  XTestFakeMotionEvent(d, DefaultScreen(d), rx1, ry1, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XSync(d, False);
  // The page hears of the press first and asks for the move while the button is still down.
  pause_ms(500);
  constexpr int kSteps = 20;
  for (int i = 1; i <= kSteps; ++i) {
    XTestFakeMotionEvent(d, DefaultScreen(d), rx1 + (rx2 - rx1) * i / kSteps, ry1 + (ry2 - ry1) * i / kSteps,
                         CurrentTime);
    XSync(d, False);
    pause_ms(25);
  }
  pause_ms(200);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  return 0;
}

int print_wm(Display* d) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) != Success || !data || count == 0) {
    std::puts("none");
    return 0;
  }
  Window wm = *reinterpret_cast<Window*>(data);
  XFree(data);
  // The property can outlive a window manager that has ended: its window is gone then.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  unsigned char* name = nullptr;
  const Atom wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  if (XGetWindowProperty(d, wm, wm_name, 0, 256, False, utf8, &type, &format, &count, &after, &name) == Success &&
      name) {
    std::printf("%s\n", reinterpret_cast<char*>(name));
    XFree(name);
  } else {
    std::puts("none");
  }
  return 0;
}

int unfocus(Display* d) {
  XSetInputFocus(d, None, RevertToNone, CurrentTime);
  XSync(d, False);
  return 0;
}

int print_focus(Display* d) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  if (focus == None || focus == PointerRoot) {
    std::puts("none");
    return 0;
  }
  // Up to the child of the root: the top-level window.
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, focus, &root, &parent, &children, &n)) break;
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    focus = parent;
  }
  std::printf("0x%lx\n", focus);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) {
    std::fputs("x11_probe: no display\n", stderr);
    return 2;
  }
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "windows" && argc == 3) return list_windows(display.get(), argv[2]);
  if (what == "icon" && argc == 3) return print_icon(display.get(), std::strtoul(argv[2], nullptr, 0));
  if (what == "click" && argc == 5)
    return click(display.get(), std::strtoul(argv[2], nullptr, 0), std::atoi(argv[3]), std::atoi(argv[4]));
  if (what == "drag" && argc == 7)
    return drag(display.get(), std::strtoul(argv[2], nullptr, 0), std::atoi(argv[3]), std::atoi(argv[4]),
                std::atoi(argv[5]), std::atoi(argv[6]));
  if (what == "wm" && argc == 2) return print_wm(display.get());
  if (what == "unfocus" && argc == 2) return unfocus(display.get());
  if (what == "focus" && argc == 2) return print_focus(display.get());
  std::fputs("usage: x11_probe windows NAME | icon 0xID | click 0xID X Y | unfocus | focus\n", stderr);
  return 2;
}
