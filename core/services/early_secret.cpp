// SPDX-License-Identifier: MIT
#include "services/early_secret.h"

#include <optional>
#include <string>
#include <utility>

namespace corvella::services {

using Answer = Result<std::optional<std::string>>;

// Shared through a pointer that the platform's callback also holds, so the early answer can still
// land after this object is gone.
struct EarlySecret::State {
  // The stage only moves forward: reading while the early read runs, ready once its answer is
  // stored, and spent once a read has used it or forget() has made it stale.
  enum class Stage { not_started, reading, ready, spent };
  Stage stage = Stage::not_started;
  std::optional<Answer> answer;
  // The first read, while the early one is still under way.
  platform::SecretAnswer waiting;
};

EarlySecret::EarlySecret(std::shared_ptr<platform::Platform> platform)
    : platform_(std::move(platform)), state_(std::make_shared<State>()) {}

void EarlySecret::start() {
  if (state_->stage != State::Stage::not_started) return;
  state_->stage = State::Stage::reading;
  // The platform is held weakly here, so the pending callback does not keep it alive.
  platform_->read_secret([state = state_, platform = std::weak_ptr(platform_)](Answer answer) {
    if (state->waiting) {
      auto waiting = std::exchange(state->waiting, nullptr);
      state->stage = State::Stage::spent;
      auto live = platform.lock();
      // A waiting read whose early answer failed asks the store once more; if the platform is
      // already gone, it gets the failure instead.
      if (!answer.ok() && live) return live->read_secret(std::move(waiting));
      return waiting(std::move(answer));
    }
    // If forget() has already marked the stage spent, the late answer is dropped.
    if (state->stage == State::Stage::reading) {
      state->answer = std::move(answer);
      state->stage = State::Stage::ready;
    }
  });
}

void EarlySecret::read(platform::SecretAnswer answer) {
  State& state = *state_;
  // Only one read may wait; a second read made during the early one goes straight to the store
  // below.
  if (state.stage == State::Stage::reading && !state.waiting) {
    state.waiting = std::move(answer);
    return;
  }
  if (state.stage == State::Stage::ready) {
    state.stage = State::Stage::spent;
    auto early = std::move(*state.answer);
    state.answer.reset();
    // A failed early answer is used up here, and this read falls through to ask the store.
    if (early.ok()) return answer(std::move(early));
  }
  platform_->read_secret(std::move(answer));
}

void EarlySecret::forget() {
  // A read already waiting was asked before the change and keeps its early answer.
  if (state_->stage == State::Stage::reading && state_->waiting) return;
  // Also stops a read still under way from storing its answer, because the callback stores only
  // while reading.
  state_->stage = State::Stage::spent;
  state_->answer.reset();
}

}  // namespace corvella::services
