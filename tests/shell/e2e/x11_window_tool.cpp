// A window manager's few moves for the end-to-end tests, on the X display of the test:
//   x11_window_tool find <title>                 prints the id of the top-level window with that name
//   x11_window_tool geometry <id>                prints "x y width height" (root coordinates)
//   x11_window_tool move-resize <id> <x> <y> <w> <h>
//   x11_window_tool close <id>                   asks the window to close (WM_DELETE_WINDOW)
// Exit code 0 on success, 1 when the window is not there, 2 on bad arguments or no display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

bool has_name(Display* display, Window window, const std::string& title) {
  char* name = nullptr;
  bool match = XFetchName(display, window, &name) && name && title == name;
  if (name) XFree(name);
  if (match) return true;
  // GTK sets the UTF-8 name as well; compare that too.
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &rest, &data) ==
          Success &&
      data) {
    match = title == std::string(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return match;
}

std::optional<Window> find(Display* display, Window parent, const std::string& title, int depth) {
  Window root_return = 0, parent_return = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
        has_name(display, children[i], title))
      found = children[i];
    else if (depth > 0)
      found = find(display, children[i], title, depth - 1);
  }
  if (children) XFree(children);
  return found;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  XSetErrorHandler(ignore_errors);
  const std::string command = argv[1];
  Window root = DefaultRootWindow(display);

  if (command == "find") {
    auto window = find(display, root, argv[2], 2);
    if (!window) return 1;
    std::printf("%lu\n", *window);
    return 0;
  }

  Window window = std::strtoul(argv[2], nullptr, 0);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 1;

  if (command == "geometry") {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
    std::printf("%d %d %d %d\n", x, y, attributes.width, attributes.height);
    return 0;
  }
  if (command == "move-resize" && argc == 7) {
    XMoveResizeWindow(display, window, std::atoi(argv[3]), std::atoi(argv[4]),
                      static_cast<unsigned>(std::atoi(argv[5])), static_cast<unsigned>(std::atoi(argv[6])));
    XSync(display, False);
    return 0;
  }
  if (command == "close") {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
  }
  return 2;
}
