// SPDX-License-Identifier: MIT
#include "signin/signin_commands.h"

namespace corvella::signin {

using bridge::Args;
using bridge::Json;

void register_signin_commands(bridge::CommandRegistry& registry,
                              const std::shared_ptr<SignInWindow>& window) {
  // Only the url argument is checked before a job exists; when required_string fails, the call
  // fails with that failure. Otherwise the job hands its reply to open, which answers it after the
  // reset pause.
  registry.add(bridge::CommandRow{
      "open_oauth_popup", bridge::RunsOn::worker_pool, [window](const Args& args) -> Result<bridge::Job> {
        auto url = args.required_string("url");
        if (!url.ok()) return fail(url.failure());
        return bridge::Job(
            [window, url = std::move(url.value())](const bridge::Reply& reply) { window->open(url, reply); });
      }});
  // Focusing fails until the first open has made the window, while hiding an absent window
  // succeeds.
  registry.add_simple("focus_oauth_popup", [window](const Args&) -> Result<Json> {
    if (auto focused = window->focus(); !focused) return fail(focused.failure());
    return Json(nullptr);
  });
  registry.add_simple("hide_oauth_popup", [window](const Args&) -> Result<Json> {
    if (auto hidden = window->hide(); !hidden) return fail(hidden.failure());
    return Json(nullptr);
  });
}

}  // namespace corvella::signin
