// Native menus and the tray icon. Item handles are shared: the same item may sit in a menu and in
// AppState. Text, enabled state and check mark can be changed from any thread (carried out on the
// main thread). Each activated item reaches every application-wide menu listener exactly once.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/error.h"
#include "platform/image.h"

namespace platform {

class App;

struct MenuEvent {
  std::string id;  // the activated item's id
};

class MenuItem {
 public:
  const std::string& id() const;
  Status set_text(std::string text) const;
  Status set_enabled(bool enabled) const;
  Result<std::string> text() const;
  Result<bool> is_enabled() const;

  struct Node;
  explicit MenuItem(std::shared_ptr<Node> node) : node_(std::move(node)) {}
  const std::shared_ptr<Node>& node() const { return node_; }

 protected:
  std::shared_ptr<Node> node_;
};

class CheckMenuItem : public MenuItem {
 public:
  using MenuItem::MenuItem;
  Status set_checked(bool checked) const;
  Result<bool> is_checked() const;
};

class Separator : public MenuItem {
 public:
  using MenuItem::MenuItem;
};

using MenuEntry = std::variant<MenuItem, CheckMenuItem, Separator>;

class Menu {
 public:
  const std::vector<MenuEntry>& items() const;
  struct Node;
  explicit Menu(std::shared_ptr<Node> node) : node_(std::move(node)) {}
  const std::shared_ptr<Node>& node() const { return node_; }

 private:
  std::shared_ptr<Node> node_;
};

// Factories (main thread or any; they only make data until a menu is attached to a tray or popped up).
Result<MenuItem> make_menu_item(const App& app, std::string id, std::string text, bool enabled,
                                std::optional<std::string> accelerator = std::nullopt);
Result<CheckMenuItem> make_check_menu_item(const App& app, std::string id, std::string text, bool enabled,
                                           bool checked, std::optional<std::string> accelerator = std::nullopt);
Result<Separator> make_separator(const App& app);
Result<Menu> make_menu(const App& app, std::vector<MenuEntry> entries);

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Up, Down };

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  Kind kind = Kind::Click;
  std::string id;
  MouseButton button = MouseButton::Left;  // clicks only
  ButtonState state = ButtonState::Up;     // clicks only
};

using TrayIconListener = std::function<void(const App&, const TrayIconEvent&)>;

// A tray icon handle by id.
class TrayIcon {
 public:
  const std::string& id() const { return id_; }
  Status set_tooltip(std::optional<std::string> tooltip) const;
  Status set_icon(std::optional<Image> icon) const;
  Status set_menu(std::optional<Menu> menu) const;
  Result<std::optional<std::string>> tooltip() const;

  TrayIcon(const App& app, std::string id);

 private:
  std::shared_ptr<struct AppShared> app_;
  std::string id_;
};

class TrayIconBuilder {
 public:
  explicit TrayIconBuilder(std::string id);
  TrayIconBuilder& tooltip(std::string text);
  TrayIconBuilder& menu(Menu menu);
  TrayIconBuilder& show_menu_on_left_click(bool on);  // default true, as menus usually open on a click
  TrayIconBuilder& on_tray_icon_event(TrayIconListener listener);
  TrayIconBuilder& icon(Image image);
  Result<TrayIcon> build(const App& app);  // registered with the app and shown

  struct Options {
    std::string id;
    std::optional<std::string> tooltip;
    std::optional<Menu> menu;
    bool show_menu_on_left_click = true;
    TrayIconListener listener;
    std::optional<Image> icon;
  };

 private:
  Options options_;
};

}  // namespace platform
