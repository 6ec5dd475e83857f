// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "platform/platform.h"

namespace corvella::services {

// The stored session, read from the credential store as the program starts, so that the page's
// first read finds it ready instead of waiting for the keyring after the page's own start.
// Main thread only.
class EarlySecret {
 public:
  explicit EarlySecret(std::shared_ptr<platform::Platform> platform);

  // Starts the read; later calls do nothing.
  void start();
  // The first read after start() takes the early answer, waiting for it while it is under way;
  // every other read, and the first one when the early read failed, asks the store.
  void read(platform::SecretAnswer answer);
  // A write or removal makes the early answer stale: reads from now on ask the store.
  void forget();

 private:
  struct State;
  std::shared_ptr<platform::Platform> platform_;
  std::shared_ptr<State> state_;
};

}  // namespace corvella::services
