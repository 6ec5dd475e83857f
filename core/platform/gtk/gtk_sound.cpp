// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_sound.h"

#include <canberra.h>

#include "platform/posix/translation.h"

namespace corvella::platform::gtk {

EventSounds::EventSounds(std::string app_name, std::string identifier)
    : app_name_(std::move(app_name)), identifier_(std::move(identifier)) {}

// The context exists only after a play has created it successfully, so a view that never played a
// sound, or whose creation failed, has nothing to destroy here.
EventSounds::~EventSounds() {
  if (context_ != nullptr) ca_context_destroy(context_);
}

Status EventSounds::play(const std::string& event_id) {
  std::lock_guard guard(lock_);
  const auto now = std::chrono::steady_clock::now();
  // Within the quiet minute the earlier error comes back at once without calling libcanberra.
  if (now < quiet_until_) return fail_text(last_error_);
  auto failed = [&](int code) -> Status {
    last_error_ = ca_strerror(code);
    quiet_until_ = now + std::chrono::minutes(1);
    return fail_text(last_error_);
  };
  if (context_ == nullptr) {
    if (int made = ca_context_create(&context_); made != CA_SUCCESS) {
      // Cleared so that the next play after the quiet minute tries creation again and the
      // destructor skips it.
      context_ = nullptr;
      return failed(made);
    }
    ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, app_name_.c_str(), CA_PROP_APPLICATION_ID,
                            identifier_.c_str(), CA_PROP_APPLICATION_ICON_NAME, identifier_.c_str(), nullptr);
  }
  const int played = ca_context_play(context_, 0, CA_PROP_EVENT_ID, event_id.c_str(),
                                     CA_PROP_EVENT_DESCRIPTION, tr("Download complete"), nullptr);
  // A failure at time t makes every play before t plus sixty seconds fail at once with the same
  // message.
  if (played != CA_SUCCESS) return failed(played);
  return {};
}

}  // namespace corvella::platform::gtk
