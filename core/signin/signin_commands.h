// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "bridge/command_registry.h"
#include "signin/sign_in_window.h"

namespace corvella::signin {

// open_oauth_popup (on the worker pool: it pauses between its two navigations), focus_oauth_popup
// and hide_oauth_popup.
void register_signin_commands(bridge::CommandRegistry& registry, const std::shared_ptr<SignInWindow>& window);

}  // namespace corvella::signin
