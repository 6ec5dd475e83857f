// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace corvella::platform::gtk {

// One program per session: the first start owns the application's name on the session bus; a
// later start asks that one to show its window and ends. Needs no display.
class SingleInstance {
 public:
  enum class Role {
    primary,     // this process runs the program
    handed_over  // another process runs it and was asked to show its window
  };

  // Without a session bus nobody can be asked, and this process runs on its own (primary).
  static std::unique_ptr<SingleInstance> claim(const std::string& identifier);
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  SingleInstance(SingleInstance&&) = delete;
  SingleInstance& operator=(SingleInstance&&) = delete;
  ~SingleInstance();

  [[nodiscard]] Role role() const { return role_; }
  // Runs on the main thread for every later start; a request that came before this is set
  // runs at once.
  void set_activate_handler(std::function<void()> handler);

 private:
  struct Impl;
  explicit SingleInstance(std::unique_ptr<Impl> impl, Role role);
  std::unique_ptr<Impl> impl_;
  Role role_;
};

}  // namespace corvella::platform::gtk
