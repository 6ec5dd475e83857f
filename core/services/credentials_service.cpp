// SPDX-License-Identifier: MIT
#include "services/credentials_service.h"

namespace corvella::services {

using bridge::Args;
using bridge::Job;
using bridge::Json;
using bridge::Reply;

namespace {

// The credential store may have to unlock itself first, so every operation answers later.
void add_async_row(bridge::CommandRegistry& registry, std::string name,
                   std::function<Result<Job>(const Args& args)> prepare) {
  // Each credentials row runs on the main thread and answers later through the Job's reply, not by
  // returning a value from the command.
  registry.add(bridge::CommandRow{std::move(name), bridge::RunsOn::main_thread, std::move(prepare)});
}

// Turns a finished store operation into its answer: null when it succeeded, the store's own
// failure otherwise.
void answer_status(const Reply& reply, const Status& status) {
  if (status.ok()) {
    reply.ok(nullptr);
  } else {
    reply.error(status.failure());
  }
}

}  // namespace

void register_credentials_service(bridge::CommandRegistry& registry,
                                  const std::shared_ptr<platform::Platform>& platform,
                                  const std::shared_ptr<EarlySecret>& early) {
  // The answer is the secret's text, null when the store holds none, or the read's failure;
  // `early` may answer the first read with the value it read as the program started.
  add_async_row(registry, "credentials.get", [early](const Args&) -> Result<Job> {
    return Job([early](const Reply& reply) {
      early->read([reply](Result<std::optional<std::string>> secret) {
        if (!secret.ok()) {
          reply.error(secret.failure());
        } else if (secret.value().has_value()) {
          reply.ok(Json(*secret.value()));
        } else {
          reply.ok(nullptr);
        }
      });
    });
  });
  add_async_row(registry, "credentials.set", [platform, early](const Args& args) -> Result<Job> {
    // A missing or non-string "secret" fails the command at once, before any Job exists or the
    // store is touched.
    auto secret = args.required_string("secret");
    if (!secret.ok()) return fail(secret.failure());
    return Job([platform, early, secret = std::move(secret.value())](const Reply& reply) {
      // Forgotten before the write, so a later "credentials.get" cannot be answered with the value
      // read at start, which this write replaces.
      early->forget();
      platform->write_secret(secret, [reply](const Status& stored) { answer_status(reply, stored); });
    });
  });
  add_async_row(registry, "credentials.delete", [platform, early](const Args&) -> Result<Job> {
    return Job([platform, early](const Reply& reply) {
      // As with "credentials.set", the early answer is dropped so a later read goes to the store
      // and sees the deletion.
      early->forget();
      platform->delete_secret([reply](const Status& removed) { answer_status(reply, removed); });
    });
  });
}

}  // namespace corvella::services
