// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "bridge/command_registry.h"
#include "platform/platform.h"

namespace corvella::services {

// Dialogs ("dialog.*"): the folder or file chooser, the save chooser and message boxes. Each
// answers when the user has closed it.
//
// With `test_answers` (test builds driven by automation only) the row "dialog.presetAnswer"
// {answer?: string} also exists: the next "dialog.open" or "dialog.save" answers `answer`
// (absent: cancelled) without showing anything, so an end-to-end test can pick a folder.
void register_dialog_service(bridge::CommandRegistry& registry,
                             const std::shared_ptr<platform::Platform>& platform, bool test_answers);

}  // namespace corvella::services
