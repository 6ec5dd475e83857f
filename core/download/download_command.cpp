// SPDX-License-Identifier: MIT
#include "download/download_command.h"

namespace corvella::download {

// The config starts from HttpClientConfig's defaults; only the trusted roots are replaced, with
// the program's built-in set.
net::HttpClientConfig download_client_config() {
  net::HttpClientConfig config;
  config.trusted_roots_pem = net::builtin_trusted_roots();
  return config;
}

net::HttpClientConfig transfer_client_config() {
  // Building on download_client_config keeps the roots the same; only the receive buffer grows, to
  // kTransferReceiveBuffer (512 KiB).
  net::HttpClientConfig config = download_client_config();
  config.receive_buffer = kTransferReceiveBuffer;
  return config;
}

bridge::Json progress_payload(const std::string& local_path, std::uint64_t received,
                              std::optional<std::uint64_t> total) {
  // The total key is always present: it starts as JSON null and stays null when the size is
  // unknown, so nullopt gives {"total": null} and 2048 gives {"total": 2048}.
  bridge::Json payload{{"localPath", local_path}, {"received", received}, {"total", nullptr}};
  if (total) payload["total"] = *total;
  return payload;
}

void register_download_command(bridge::CommandRegistry& registry, std::shared_ptr<Downloader> downloader) {
  // The job only queues the download on the downloads' own workers, so it runs on the main thread
  // and never waits behind anything in the shared pool.
  registry.add(bridge::CommandRow{
      "download_remote_file", bridge::RunsOn::main_thread,
      [downloader](const bridge::Args& args) -> Result<bridge::Job> {
        // Decoding happens before any Job is made, so a malformed argument object fails the
        // command at once and no download starts.
        auto decoded = read_download_args(args);
        if (!decoded) return fail(decoded.failure());
        return bridge::Job([downloader, decoded = std::move(decoded.value())](const bridge::Reply& reply) {
          // The reply is captured by value because the completion callback runs when the
          // downloader finishes, not inside this Job.
          downloader->start(decoded, [reply](const Result<DownloadOutcome>& result) {
            if (!result.ok()) {
              reply.error(result.failure());
            } else if (result->localCopyPath) {
              // When a user's own file was moved aside, the page learns its new path; otherwise
              // the answer is null.
              reply.ok(bridge::Json{{"localCopyPath", *result->localCopyPath}});
            } else {
              reply.ok(nullptr);
            }
          });
        });
      }});
  registry.add(bridge::CommandRow{
      "cancel_download", bridge::RunsOn::main_thread,
      [downloader](const bridge::Args& args) -> Result<bridge::Job> {
        auto path = args.required_string("localPath");
        if (!path) return fail(path.failure());
        return bridge::Job([downloader, path = std::move(path.value())](const bridge::Reply& reply) {
          reply.ok(downloader->cancel(path));
        });
      }});
}

}  // namespace corvella::download
