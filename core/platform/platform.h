// SPDX-License-Identifier: MIT
// The one seam between the portable core and the operating system. Everything above it is tested
// against the fake platform; the GTK implementation lives in platform/gtk/.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace corvella::platform {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rgba {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Everything a window is created with; nothing of it changes later.
struct WindowSpec {
  std::string label;
  std::string title;
  Size size;
  Size min_size;
  bool resizable = true;
  bool maximizable = true;
  bool visible = true;
  bool focused = true;
  Rgba background;
  // "app:<path>" loads an embedded file from the program's own origin; anything else is a URL.
  std::string start_url;
  std::string user_agent;  // empty: the platform's default
  bool bridge = false;     // inject the page's handle on the core
  bool hide_on_close = false;
};

// Who sent a call: the label of the window and the address of the page it showed at that moment.
struct CallOrigin {
  std::string window_label;
  std::string page_url;
};

// Answers one call exactly once, on the main thread. The JSON text is the command's value.
using ReplyFn = std::function<void(Result<std::string> json_or_error)>;
// The platform hands every call from a page to this, on the main thread.
using CallHandler = std::function<void(const CallOrigin& origin, std::string_view name,
                                       std::string_view args_json, ReplyFn reply)>;

// One file served from the program's own origin.
struct Resource {
  std::string bytes;
  std::string content_type;
};
using ResourceProvider = std::function<std::optional<Resource>(std::string_view path)>;

class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  Platform(Platform&&) = delete;
  Platform& operator=(Platform&&) = delete;
  virtual ~Platform() = default;

  // Installed before any window exists.
  virtual void set_call_handler(CallHandler handler) = 0;
  virtual void set_resource_provider(ResourceProvider provider) = 0;

  virtual Status create_window(const WindowSpec& spec) = 0;
  [[nodiscard]] virtual bool has_window(std::string_view label) const = 0;
  // Labels of the live windows that carry the page's handle on the core.
  [[nodiscard]] virtual std::vector<std::string> bridge_windows() const = 0;
  // Runs the page's listeners of `event` in that window. Main thread only.
  virtual void deliver_event(std::string_view label, std::string_view event,
                             std::string_view payload_json) = 0;

  // Queues `task` on the main thread; callable from any thread, also before run().
  virtual void post_to_main(std::function<void()> task) = 0;
  [[nodiscard]] virtual bool on_main_thread() const = 0;

  // Runs a program found on the search path with inherited standard streams and waits for it.
  // Answers its exit status, or the reason it could not be started.
  virtual Result<int> run_process(const std::string& program, const std::vector<std::string>& args) = 0;

  // Runs the event loop until quit(); answers the exit code.
  virtual int run() = 0;
  virtual void quit(int exit_code) = 0;
};

}  // namespace corvella::platform
