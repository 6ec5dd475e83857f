// SPDX-License-Identifier: MIT
#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <array>

namespace corvella::platform {

// A label equal to failing_window fails before anything is recorded, so the attempt leaves no
// trace in windows_created, the open windows or window_states. An unset position starts at
// Point{}, and the outer size is the inner one plus 30 in height.
Status FakePlatform::create_window(const WindowSettings& settings) {
  if (settings.label == failing_window) return fail_text("cannot create window " + settings.label);
  windows_created.push_back(settings);
  open_windows_.push_back(settings.label);
  // A fake title bar, so that inner and outer sizes differ as they do on a desktop.
  window_states[settings.label] = {.inner = settings.size,
                                   .outer = {settings.size.width, settings.size.height + 30},
                                   .position = settings.position.value_or(Point{}),
                                   .visible = settings.visible};
  return {};
}

bool FakePlatform::has_window(std::string_view label) const {
  // A linear search over the open labels: close_window takes a label out, so a closed window
  // answers false even though windows_created still lists it.
  return std::find(open_windows_.begin(), open_windows_.end(), label) != open_windows_.end();
}

std::vector<std::string> FakePlatform::bridge_windows() const {
  std::vector<std::string> labels;
  // windows_created is the creation history, closed windows included, so each entry is checked
  // against the open windows as well as its bridge flag; the result keeps creation order.
  for (const auto& settings : windows_created) {
    if (settings.bridge && has_window(settings.label)) labels.push_back(settings.label);
  }
  return labels;
}

void FakePlatform::deliver_event(std::string_view label, std::string_view event,
                                 std::string_view payload_json) {
  // Guarded because delivery may come from any thread; events() copies the list under the same
  // lock, so a test reads a snapshot.
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(label), std::string(event), std::string(payload_json)});
}

std::vector<FakePlatform::DeliveredEvent> FakePlatform::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void FakePlatform::post_to_main(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  // Only queued: nothing runs until run_pending() or advance() drains the queue on the test's
  // thread.
  posted_.push_back(std::move(task));
}

Result<int> FakePlatform::run_process(const std::string& program, const std::vector<std::string>& args) {
  // Recorded before the outcome is looked up, so a run of an unknown program still shows in
  // processes_run.
  processes_run.push_back({program, args});
  auto outcome = process_outcomes.find(program);
  if (outcome == process_outcomes.end()) return fail_text("No such file or directory (os error 2)");
  return outcome->second;
}

int FakePlatform::run() {
  // Drains once and returns instead of blocking; the code is 0 unless quit() was called.
  run_pending();
  return exit_code.value_or(0);
}

void FakePlatform::quit(int code) {
  // Only records the code; posted tasks and timers keep running when later drained.
  exit_code = code;
}

int FakePlatform::run_pending() {
  int ran = 0;
  // One task is taken per turn under the lock and run outside it, so a task may post more work,
  // which this same loop picks up, without deadlocking. Posted tasks go first; a timer runs only
  // once the queue is empty, and only one due by now(). Each timer taken counts, even a cancelled
  // one that runs nothing.
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (!posted_.empty()) {
        task = std::move(posted_.front());
        posted_.pop_front();
      }
    }
    if (task) {
      task();
    } else if (auto timer = take_due_timer(now())) {
      timer->task->run();
    } else {
      return ran;
    }
    ++ran;
  }
}

DelayedTask FakePlatform::run_on_main_after(std::chrono::milliseconds delay, std::function<void()> task) {
  auto timed = std::make_shared<TimedTask>(std::move(task));
  {
    std::lock_guard lock(mutex_);
    // A negative delay is clamped to zero, so no timer is due before now_. The order number breaks
    // ties: at now 100, two timers scheduled with 50 ms are both due at 150 and run in the order
    // they were scheduled.
    timers_.push_back({now_ + std::max(delay, std::chrono::milliseconds(0)), next_timer_++, timed});
  }
  // The handle may outlive the platform: it holds only the task.
  return DelayedTask([weak = std::weak_ptr(timed)] {
    if (auto live = weak.lock()) live->cancel();
  });
}

std::optional<FakePlatform::Timer> FakePlatform::take_due_timer(std::chrono::milliseconds limit) {
  std::lock_guard lock(mutex_);
  // A cancelled timer stays listed until its time; it runs nothing then.
  auto earliest = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  if (earliest == timers_.end() || earliest->due > limit) return std::nullopt;
  Timer timer = std::move(*earliest);
  timers_.erase(earliest);
  // The clock moves to the timer's time before it runs, so its task reads that time from now() and
  // schedules from it. With now 0 and advance(100), a timer due at 40 sees now() == 40, and a 30
  // ms timer it schedules is due at 70, which still runs within the same advance.
  now_ = std::max(now_, timer.due);
  return timer;
}

void FakePlatform::advance(std::chrono::milliseconds by) {
  std::chrono::milliseconds target;
  {
    std::lock_guard lock(mutex_);
    // The target is fixed from the clock as it was, so timers scheduled during the advance run
    // only if due by this target.
    target = now_ + by;
  }
  // Work already due at the current time runs first; after each timer, the tasks it posted and any
  // timer now due run before the next timer is taken.
  run_pending();
  while (auto timer = take_due_timer(target)) {
    timer->task->run();
    run_pending();
  }
  std::lock_guard lock(mutex_);
  // The clock ends at the target even when no timer ran, or when the last one was due earlier.
  now_ = target;
}

std::chrono::milliseconds FakePlatform::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::size_t FakePlatform::timers_waiting() const {
  std::lock_guard lock(mutex_);
  // A cancelled timer stays listed until its time, so only tasks neither run nor cancelled are
  // counted.
  return static_cast<std::size_t>(std::count_if(timers_.begin(), timers_.end(),
                                                [](const Timer& timer) { return timer.task->pending(); }));
}

namespace {
// "scheme://host[:port]" of an address, as a browser's relay would report it.
std::string origin_of(std::string_view url) {
  const auto scheme_end = url.find("://");
  // An address without a scheme separator has no origin, and "null" is what is reported then.
  if (scheme_end == std::string_view::npos) return "null";
  const auto authority_end = url.find_first_of("/?#", scheme_end + 3);
  return std::string(url.substr(0, authority_end));
}
}  // namespace

FakePlatform::Answer FakePlatform::call(const CallOrigin& origin, std::string_view name,
                                        std::string_view args_json) {
  CallOrigin sender = origin;
  // Only an empty document origin is filled in; a caller that sets one keeps its own top_frame
  // value.
  if (sender.document_origin.empty()) {
    sender.document_origin = origin_of(sender.page_url);
    sender.top_frame = true;
  }
  // Shared so the reply callback can fill it after call() returns; it stays nullopt until the
  // handler replies. Calling before set_call_handler throws std::bad_function_call.
  auto answer = std::make_shared<std::optional<Result<std::string>>>();
  call_handler_(sender, name, args_json, [answer](Result<std::string> reply) { *answer = std::move(reply); });
  return answer;
}

void FakePlatform::close_window(std::string_view label) {
  // Removes every listed copy of the label and drops its state; windows_created keeps the history.
  std::erase(open_windows_, std::string(label));
  window_states.erase(std::string(label));
}

// --- services ---

namespace {
Failure no_window(std::string_view label) {
  return fail_text("no window labelled " + std::string(label));
}
}  // namespace

FakePlatform::WindowState* FakePlatform::state_of(std::string_view label) {
  auto it = window_states.find(label);
  // A window needs both an open label and a state entry. window_states is public, so a test may
  // add or erase entries, and the open check keeps a closed window's state out of reach.
  return has_window(label) && it != window_states.end() ? &it->second : nullptr;
}

const FakePlatform::WindowState* FakePlatform::state_of(std::string_view label) const {
  auto it = window_states.find(label);
  return has_window(label) && it != window_states.end() ? &it->second : nullptr;
}

Result<Size> FakePlatform::window_inner_size(std::string_view label) const {
  auto* state = state_of(label);
  if (state == nullptr) return no_window(label);
  return state->inner;
}

Result<Size> FakePlatform::window_outer_size(std::string_view label) const {
  auto* state = state_of(label);
  if (state == nullptr) return no_window(label);
  return state->outer;
}

Status FakePlatform::set_window_size(std::string_view label, Size size) {
  auto* state = state_of(label);
  if (state == nullptr) return no_window(label);
  // The frame is kept across resizes: created at 800x600, the window is 800x630 outside with a
  // 0x30 frame, and resizing to 1024x768 makes it 1024x798 outside.
  const Size frame{state->outer.width - state->inner.width, state->outer.height - state->inner.height};
  state->inner = size;
  state->outer = {size.width + frame.width, size.height + frame.height};
  return {};
}

Result<bool> FakePlatform::window_is_maximized(std::string_view label) const {
  auto* state = state_of(label);
  if (state == nullptr) return no_window(label);
  return state->maximized;
}

Status FakePlatform::unmaximize_window(std::string_view label) {
  auto* state = state_of(label);
  if (state == nullptr) return no_window(label);
  state->maximized = false;
  return {};
}

Status FakePlatform::show_window(std::string_view label) {
  auto* state = state_of(label);
  if (state == nullptr) return no_window(label);
  state->visible = true;
  return {};
}

Status FakePlatform::hide_window(std::string_view label) {
  auto* state = state_of(label);
  if (state == nullptr) return no_window(label);
  state->visible = false;
  return {};
}

Status FakePlatform::focus_window(std::string_view label) {
  auto* state = state_of(label);
  if (state == nullptr) return no_window(label);
  // Only counts requests, so a test can check that focus was asked for; no focused state is kept.
  ++state->focus_requests;
  return {};
}

Result<Point> FakePlatform::window_position(std::string_view label) const {
  auto* state = state_of(label);
  if (state == nullptr) return no_window(label);
  return state->position;
}

Status FakePlatform::move_window(std::string_view label, Point position) {
  auto* state = state_of(label);
  if (state == nullptr) return no_window(label);
  state->position = position;
  return {};
}

void FakePlatform::fire_window_event(std::string_view label, const WindowEvent& event) {
  if (window_handler_) window_handler_(label, event);
}

Result<Rect> FakePlatform::window_work_area(std::string_view label) const {
  if (!has_window(label)) return no_window(label);
  // One work area for every open window; the label is only checked for being open.
  return work_area;
}

void FakePlatform::fire_network_change(bool online) {
  if (network_handler_) network_handler_(online);
}

Status FakePlatform::navigate_window(std::string_view label, const std::string& url) {
  // The open check comes before the injected failure, so a missing window reports no_window even
  // when navigate_failure is set; failed navigations are not recorded.
  if (!has_window(label)) return no_window(label);
  if (navigate_failure) return fail(*navigate_failure);
  navigations.push_back({std::string(label), url});
  return {};
}

void FakePlatform::evaluate_in_window(std::string_view label, const std::string& script,
                                      ScriptAnswer answer) {
  // A closed window is answered at once; otherwise the answer waits in the queue until
  // answer_evaluation.
  if (!has_window(label)) return answer(no_window(label));
  evaluations.push_back({std::string(label), script, std::move(answer)});
}

bool FakePlatform::answer_evaluation(Result<std::string> json) {
  if (evaluations.empty()) return false;
  // Evaluations are answered first in, first out.
  auto evaluation = std::move(evaluations.front());
  evaluations.pop_front();
  evaluation.answer(std::move(json));
  return true;
}

void FakePlatform::fire_page_load(std::string_view label, std::string_view url) {
  if (page_load_handler_) page_load_handler_(label, url);
}

void FakePlatform::request_close(std::string_view label) {
  const auto settings = std::find_if(windows_created.begin(), windows_created.end(),
                                     [&](const WindowSettings& created) { return created.label == label; });
  // Unknown or already closed labels are ignored; the first creation with that label decides
  // hide_on_close.
  if (settings == windows_created.end() || !has_window(label)) return;
  if (!settings->hide_on_close) {
    // Without hide_on_close the window just closes and no close handler is told.
    close_window(label);
    return;
  }
  (void)hide_window(label);
  // Every handler registered through set_close_request_handler hears of it, in registration order.
  for (const auto& handler : close_request_handlers_) handler(label);
}

void FakePlatform::clear_site_data(std::string_view label, Done done) {
  // done is called before returning; a failed clear is not recorded.
  if (!has_window(label)) return done(no_window(label));
  if (site_data_failure) return done(fail(*site_data_failure));
  site_data_clears.emplace_back(label);
  done({});
}

void FakePlatform::show_open_dialog(const OpenDialogOptions& options, PathsAnswer answer) {
  dialogs.push_back({"open", options, {}, {}});
  // All three dialog kinds share one queue, oldest first, so answer_dialog closes whichever opened
  // first, whatever its kind.
  pending_dialogs_.push_back(std::move(answer));
}

void FakePlatform::show_save_dialog(const SaveDialogOptions& options, PathAnswer answer) {
  dialogs.push_back({"save", {}, options, {}});
  pending_dialogs_.emplace_back(
      [answer = std::move(answer)](const std::optional<std::vector<std::string>>& paths) {
        // A save dialog takes the first path: {"a","b"} gives "a"; an empty list or a cancel gives
        // nullopt.
        answer(paths && !paths->empty() ? std::optional<std::string>(paths->front()) : std::nullopt);
      });
}

void FakePlatform::show_message_dialog(const MessageDialogOptions& options, std::function<void()> closed) {
  dialogs.push_back({"message", {}, {}, options});
  pending_dialogs_.emplace_back(
      [closed = std::move(closed)](const std::optional<std::vector<std::string>>&) { closed(); });
}

void FakePlatform::answer_dialog(std::optional<std::vector<std::string>> paths) {
  // With no dialog open, an answer does nothing.
  if (pending_dialogs_.empty()) return;
  auto answer = std::move(pending_dialogs_.front());
  pending_dialogs_.pop_front();
  answer(std::move(paths));
}

Status FakePlatform::show_notification(const NotificationRequest& request, std::function<void()> on_clicked) {
  // The injected failure comes first, so a failed notification is not recorded.
  if (notification_failure) return fail(*notification_failure);
  notifications.push_back({request.title, request.body, request.path, std::move(on_clicked)});
  return {};
}

Status FakePlatform::play_event_sound(const std::string& event_id) {
  if (sound_failure) return fail(*sound_failure);
  sounds_played.push_back(event_id);
  return {};
}

Status FakePlatform::open_local_path(const std::string& path) {
  opened_paths.push_back(path);
  return {};
}

Status FakePlatform::show_in_folder(const std::string& path) {
  shown_paths.push_back(path);
  return {};
}

void FakePlatform::read_secret(SecretAnswer answer) {
  // Every secret call answers before returning; read gives the stored item, or nullopt when none
  // is stored.
  if (secret_failure) return answer(fail(*secret_failure));
  answer(secret);
}

void FakePlatform::write_secret(const std::string& value, SecretDone done) {
  if (secret_failure) return done(fail(*secret_failure));
  secret = value;
  done({});
}

void FakePlatform::delete_secret(SecretDone done) {
  if (secret_failure) return done(fail(*secret_failure));
  secret.reset();
  done({});
}

// Reads only the size from the header: enough for tests, and nothing here draws.
Result<Image> FakePlatform::decode_png(std::span<const std::uint8_t> bytes) const {
  if (png_failure) return fail(*png_failure);
  static constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 24 bytes cover the 8-byte signature, the 4-byte chunk length, the "IHDR" type and the 4-byte
  // width and height at offsets 16 and 20.
  if (bytes.size() < 24 || !std::equal(kSignature.begin(), kSignature.end(), bytes.begin()) ||
      !std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR")) {
    return fail_text("not a PNG image");
  }
  auto big_endian = [&](std::size_t at) {
    return static_cast<int>((std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                            (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]});
  };
  Image image{big_endian(16), big_endian(20), {}};
  // Pixels are zeroed, four bytes each: a 2x3 image gets 24 bytes.
  image.rgba.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4, 0);
  return image;
}

Status FakePlatform::create_tray_icon(const TrayIconSettings& settings, TrayHandlers handlers) {
  // Only one tray icon at a time; another creation fails until remove_tray().
  if (tray) return fail_text("a tray icon " + tray->id + " already exists");
  tray = settings;
  tray_handlers = std::move(handlers);
  return {};
}

Status FakePlatform::set_tray_menu(std::string_view id, const Menu& menu) {
  // The id must match the live icon; the missing icon is reported before any injected menu
  // failure.
  if (!has_tray_icon(id)) return fail_text("no tray icon " + std::string(id));
  if (tray_menu_failure) return fail(*tray_menu_failure);
  tray->menu = menu;
  return {};
}

Status FakePlatform::set_tray_tooltip(std::string_view id, const std::string& tooltip) {
  if (!has_tray_icon(id)) return fail_text("no tray icon " + std::string(id));
  tray->tooltip = tooltip;
  return {};
}

Status FakePlatform::set_tray_icon(std::string_view id, const std::string& icon_name, const Image& image) {
  if (!has_tray_icon(id)) return fail_text("no tray icon " + std::string(id));
  tray->icon_name = icon_name;
  tray->image = image;
  return {};
}

}  // namespace corvella::platform
