// SPDX-License-Identifier: MIT
#include "services/window_service.h"

#include "bridge/access.h"

namespace corvella::services {

using bridge::Args;
using bridge::Job;
using bridge::Json;
using bridge::Reply;

namespace {

// Larger than any screen, small enough for every windowing system's coordinates.
constexpr std::uint64_t kMaxWindowSide = 32767;

// The label is copied into a std::string once, so every handler below passes the same name to the
// platform and compares event labels against it.
const std::string kMain(bridge::kMainWindowLabel);

// Width and height as one JSON object, shared by the two size getters and the "window-resized"
// event so all of them answer with the same shape.
Json size_answer(const platform::Size& size) {
  return Json{{"width", size.width}, {"height", size.height}};
}

// Turns a platform status that carries no value into a setter's answer: null on success, the
// platform's own failure otherwise.
Result<Json> null_or_error(const Status& status) {
  if (!status.ok()) return fail(status.failure());
  return Json(nullptr);
}

// A required side length. optional_u64 is used so that a wrong type keeps its own failure, while
// an absent key is reported here as missing.
Result<int> read_side(const Args& args, std::string_view key) {
  auto side = args.optional_u64(key);
  if (!side.ok()) return fail(side.failure());
  if (!side.value().has_value()) return args.invalid(key, "missing required key");
  // Zero is refused as well as anything past kMaxWindowSide: a width of 40000 fails here before
  // the platform sees it.
  if (*side.value() < 1 || *side.value() > kMaxWindowSide) {
    return args.invalid(key, "expected a whole number from 1 to " + std::to_string(kMaxWindowSide));
  }
  // The range check above keeps the value within int, so this cast cannot change it.
  return static_cast<int>(*side.value());
}

// Places are signed (a monitor left of or above the primary one) and bounded like sides.
Result<int> read_coordinate(const Args& args, std::string_view key) {
  // Read as signed 64 bits, so a negative place such as -1920 for a monitor left of the primary
  // one is accepted and then bounded.
  auto value = args.optional_i64(key);
  if (!value.ok()) return fail(value.failure());
  if (!value.value().has_value()) return args.invalid(key, "missing required key");
  const auto limit = static_cast<std::int64_t>(kMaxWindowSide);
  // The bound is symmetric: -32767 and 32767 pass, and -32768 fails.
  if (*value.value() < -limit || *value.value() > limit) {
    return args.invalid(
        key, "expected a whole number from -" + std::to_string(limit) + " to " + std::to_string(limit));
  }
  return static_cast<int>(*value.value());
}

Json position_answer(const platform::Point& position) {
  return Json{{"x", position.x}, {"y", position.y}};
}

}  // namespace

void register_window_service(bridge::CommandRegistry& registry,
                             const std::shared_ptr<platform::Platform>& platform,
                             const std::shared_ptr<const bridge::EventBus>& events) {
  // The getters ask the platform on every call and nothing is cached here, so the answers follow
  // moves and resizes that the user makes.
  registry.add_simple("window.innerSize", [platform](const Args&) -> Result<Json> {
    auto size = platform->window_inner_size(kMain);
    if (!size.ok()) return fail(size.failure());
    return size_answer(size.value());
  });
  registry.add_simple("window.outerSize", [platform](const Args&) -> Result<Json> {
    auto size = platform->window_outer_size(kMain);
    if (!size.ok()) return fail(size.failure());
    return size_answer(size.value());
  });
  // Both sides are read and checked before the platform is called, so a bad height leaves the
  // window untouched even when the width was valid.
  registry.add_simple("window.setSize", [platform](const Args& args) -> Result<Json> {
    auto width = read_side(args, "width");
    if (!width.ok()) return fail(width.failure());
    auto height = read_side(args, "height");
    if (!height.ok()) return fail(height.failure());
    return null_or_error(platform->set_window_size(kMain, {width.value(), height.value()}));
  });
  registry.add_simple("window.position", [platform](const Args&) -> Result<Json> {
    auto position = platform->window_position(kMain);
    if (!position.ok()) return fail(position.failure());
    return position_answer(position.value());
  });
  // Same order as setSize: both coordinates are checked first, then the platform gets one move
  // call.
  registry.add_simple("window.move", [platform](const Args& args) -> Result<Json> {
    auto x = read_coordinate(args, "x");
    if (!x.ok()) return fail(x.failure());
    auto y = read_coordinate(args, "y");
    if (!y.ok()) return fail(y.failure());
    return null_or_error(platform->move_window(kMain, {x.value(), y.value()}));
  });
  registry.add_simple("window.isMaximized", [platform](const Args&) -> Result<Json> {
    auto maximized = platform->window_is_maximized(kMain);
    if (!maximized.ok()) return fail(maximized.failure());
    return Json(maximized.value());
  });
  registry.add_simple("window.unmaximize", [platform](const Args&) -> Result<Json> {
    return null_or_error(platform->unmaximize_window(kMain));
  });
  registry.add_simple("window.workArea", [platform](const Args&) -> Result<Json> {
    auto area = platform->window_work_area(kMain);
    if (!area.ok()) return fail(area.failure());
    const auto& rect = area.value();
    // The work area goes out as one flat object, its corner and its size under the same keys the
    // position and size answers use.
    return Json{{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}};
  });
  registry.add_simple("window.show", [platform](const Args&) -> Result<Json> {
    return null_or_error(platform->show_window(kMain));
  });
  registry.add_simple("window.hide", [platform](const Args&) -> Result<Json> {
    return null_or_error(platform->hide_window(kMain));
  });
  registry.add_simple("window.setFocus", [platform](const Args&) -> Result<Json> {
    return null_or_error(platform->focus_window(kMain));
  });
  // Answers when the web engine has removed the files too, so that the page may write back what
  // it keeps only after the clear and nothing of the old storage is left on disk.
  registry.add({"window.clearSiteData", bridge::RunsOn::main_thread, [platform](const Args&) -> Result<Job> {
                  // The job hands the reply to the platform's completion callback, so the answer
                  // goes out when clear_site_data reports back, not when the call returns.
                  return Job([platform](const Reply& reply) {
                    platform->clear_site_data(kMain, [reply](const Status& cleared) {
                      // A failed clear reaches the page as an error carrying the platform's own
                      // failure.
                      if (cleared.ok()) {
                        reply.ok(nullptr);
                      } else {
                        reply.error(cleared.failure());
                      }
                    });
                  });
                }});

  // The platform keeps this handler for its whole life; a weak reference keeps the bus from
  // owning the platform in a cycle.
  platform->set_window_event_handler([weak = std::weak_ptr<const bridge::EventBus>(events)](
                                         std::string_view label, const platform::WindowEvent& event) {
    // Events may arrive after the bus is gone; lock() then gives null and the event is dropped.
    // Events of any window other than the main one are dropped too.
    auto bus = weak.lock();
    if (!bus || label != kMain) return;
    // Each event kind becomes one bus event sent only to the main window: focus sends {"focused":
    // bool}, resize the same object as innerSize, and move the same object as position.
    switch (event.kind) {
      case platform::WindowEvent::Kind::focus_changed:
        bus->emit_to(kMain, kWindowFocusChangedEvent, Json{{"focused", event.focused}});
        break;
      case platform::WindowEvent::Kind::resized:
        bus->emit_to(kMain, kWindowResizedEvent, size_answer(event.size));
        break;
      case platform::WindowEvent::Kind::moved:
        bus->emit_to(kMain, kWindowMovedEvent, position_answer(event.position));
        break;
    }
  });
}

}  // namespace corvella::services
