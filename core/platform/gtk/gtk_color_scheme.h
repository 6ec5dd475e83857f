// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

namespace corvella::platform::gtk {

// Keeps GTK's gtk-application-prefer-dark-theme in step with the desktop's light or dark
// preference, live: the web views derive the pages' prefers-color-scheme from it. Lives on the
// main thread; stops listening when destroyed.
class ColorSchemeFollower {
 public:
  static std::unique_ptr<ColorSchemeFollower> start();

  ColorSchemeFollower(const ColorSchemeFollower&) = delete;
  ColorSchemeFollower& operator=(const ColorSchemeFollower&) = delete;
  ColorSchemeFollower(ColorSchemeFollower&&) = delete;
  ColorSchemeFollower& operator=(ColorSchemeFollower&&) = delete;
  ~ColorSchemeFollower();

  struct Impl;

 private:
  explicit ColorSchemeFollower(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvella::platform::gtk
