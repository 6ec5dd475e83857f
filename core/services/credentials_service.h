// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "bridge/command_registry.h"
#include "platform/platform.h"
#include "services/early_secret.h"

namespace corvella::services {

// The credential store ("credentials.*"): one item of the application holding the session's
// JSON text. The secret is handed on and never written to a log. The first read may take the
// answer that `early` read as the program started.
void register_credentials_service(bridge::CommandRegistry& registry,
                                  const std::shared_ptr<platform::Platform>& platform,
                                  const std::shared_ptr<EarlySecret>& early);

}  // namespace corvella::services
