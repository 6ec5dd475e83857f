// SPDX-License-Identifier: MIT
#include "download/download_command.h"

namespace corvella::download {

net::HttpClientConfig download_client_config() {
  net::HttpClientConfig config;
  config.trusted_roots_pem = net::builtin_trusted_roots();
  return config;
}

void register_download_command(bridge::CommandRegistry& registry, std::shared_ptr<Downloader> downloader) {
  registry.add(bridge::CommandRow{
      "download_remote_file", bridge::RunsOn::worker_pool,
      [downloader = std::move(downloader)](const bridge::Args& args) -> Result<bridge::Job> {
        auto decoded = read_download_args(args);
        if (!decoded) return fail(decoded.error());
        return bridge::Job([downloader, decoded = std::move(decoded.value())](const bridge::Reply& reply) {
          downloader->start(decoded, [reply](const Status& status) {
            if (status.ok()) {
              reply.ok(nullptr);
            } else {
              reply.error(status.error());
            }
          });
        });
      }});
}

}  // namespace corvella::download
