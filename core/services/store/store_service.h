// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "bridge/command_registry.h"
#include "services/store/key_value_store.h"

namespace corvella::services {

// The key-value store ("store.*"): every operation names its file with `path`.
void register_store_service(bridge::CommandRegistry& registry, const std::shared_ptr<KeyValueStore>& store);

}  // namespace corvella::services
