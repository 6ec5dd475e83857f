// SPDX-License-Identifier: MIT
#pragma once

#include <libsecret/secret.h>

#include <string>

#include "platform/platform.h"

namespace corvella::platform::gtk {

// The application's one item in the Secret Service (libsecret). Every call answers later on the
// main thread, so a keyring that must first be unlocked never freezes the windows.
// Lives as long as the platform: pending calls refer to its schema.
class SecretItem {
 public:
  SecretItem(std::string schema_name, std::string label);
  SecretItem(const SecretItem&) = delete;
  SecretItem& operator=(const SecretItem&) = delete;
  SecretItem(SecretItem&&) = delete;
  SecretItem& operator=(SecretItem&&) = delete;
  ~SecretItem() = default;

  void read(SecretAnswer answer) const;
  void write(const std::string& secret, SecretDone done) const;
  void remove(SecretDone done) const;

 private:
  std::string schema_name_;
  std::string label_;
  SecretSchema schema_{};
};

}  // namespace corvella::platform::gtk
