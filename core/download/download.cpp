// SPDX-License-Identifier: MIT
#include "download/download.h"

#include <cerrno>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>

#include "download/rules.h"
#include "net/text_decode.h"
#include "platform/posix/files.h"
#include "platform/posix/process.h"

namespace corvella::download {

namespace {

constexpr std::string_view kDirectPrefix = "/api/v2/user/files";
constexpr std::string_view kProxiedPrefix = "/web/api/sftpgo-user/files";

template <class T>
Result<T> take(Result<T> result, T& into) {
  if (result.ok()) into = std::move(result.value());
  return result;
}

// Streams the body of a successful response into the ".part" file, counting bytes as they come;
// keeps the body of any other status as text for the error. The folder is reached without
// following links and held open, so the rename lands beside the ".part" file that was written.
class PartFileSink final : public net::ResponseSink {
 public:
  explicit PartFileSink(const std::string& local_path) {
    const std::filesystem::path part(part_path_for(local_path));
    folder_path_ = part.parent_path().string();
    part_name_ = part.filename().string();
    target_name_ = std::filesystem::path(local_path).filename().string();
  }

  Status on_head(const net::ResponseHead& head) override {
    head_ = head;
    if (!succeeded()) return {};
    if (const auto& length = head.unusable_content_length) {
      if (length->empty()) return fail("Incomplete download: Content-Length was not a usable size");
      return fail("Incomplete download: Content-Length was " + *length + ", not a usable size");
    }
    auto folder = platform::Folder::open_or_create(folder_path_);
    if (!folder) return fail(folder.error());
    folder_.emplace(std::move(folder.value()));
    auto file = folder_->create_fresh(part_name_);
    if (!file.ok()) return fail(file.error());
    file_.emplace(std::move(file.value()));
    return {};
  }

  Status on_body(std::string_view chunk) override {
    if (!succeeded()) {
      error_body_.append(chunk);
      return {};
    }
    received_ += chunk.size();
    return file_->write(chunk);
  }

  [[nodiscard]] bool succeeded() const { return head_.status >= 200 && head_.status <= 299; }
  [[nodiscard]] const net::ResponseHead& head() const { return head_; }
  [[nodiscard]] std::uint64_t received() const { return received_; }
  [[nodiscard]] const std::string& error_body() const { return error_body_; }

  // Makes the bytes durable, checks them and renames the ".part" file over the target; the target
  // changes in this one step or not at all.
  Status finish() {
    if (auto synced = file_->sync(); !synced) return synced;
    auto on_disk = file_->size();
    if (!on_disk) return fail(on_disk.error());
    if (*on_disk != received_) {
      return fail("Incomplete write: disk has " + std::to_string(*on_disk) + " bytes, expected " +
                  std::to_string(received_));
    }
    if (auto closed = file_->close(); !closed) return closed;
    if (folder_->is_removed()) return folder_gone();
    if (target_name_.empty()) return fail(platform::system_error_text(ENOTDIR));
    if (auto renamed = folder_->rename(part_name_, target_name_); !renamed) {
      return folder_->is_removed() ? folder_gone() : renamed;
    }
    return {};
  }

  // Leaves nothing of this attempt behind: the ".part" file and any folder made for it, if empty.
  void discard() {
    file_.reset();
    if (!folder_) return;
    folder_->remove_quietly(part_name_);
    folder_->remove_created_if_empty();
    folder_.reset();
  }

 private:
  Status folder_gone() const {
    return fail("The download folder was removed during the download: " + folder_path_);
  }

  std::string folder_path_;
  std::string part_name_;
  std::string target_name_;
  net::ResponseHead head_;
  std::optional<platform::Folder> folder_;
  std::optional<platform::OutputFile> file_;
  std::uint64_t received_ = 0;
  std::string error_body_;
};

std::string status_failure(const net::ResponseHead& head, std::optional<std::string_view> body) {
  std::string text =
      "Download failed (" + std::to_string(head.status) + " " + std::string(reason_phrase(head.status));
  if (body && !body->empty()) text += " \xE2\x80\x94 " + std::string(*body);  // an em dash between blanks
  return text + ")";
}

}  // namespace

Result<DownloadArgs> read_download_args(const bridge::Args& args) {
  DownloadArgs out;
  if (auto r = take(args.required_path("localPath"), out.localPath); !r) return fail(r.error());
  if (auto r = take(args.required_string("downloadUrl"), out.downloadUrl); !r) return fail(r.error());
  if (auto r = take(args.required_string("authMode"), out.authMode); !r) return fail(r.error());
  if (auto r = take(args.optional_string("accessToken"), out.accessToken); !r) return fail(r.error());
  if (auto r = take(args.optional_string("serverUrl"), out.serverUrl); !r) return fail(r.error());
  if (auto r = take(args.optional_string("apiKey"), out.apiKey); !r) return fail(r.error());
  if (auto r = take(args.optional_i64("expectedSize"), out.expectedSize); !r) return fail(r.error());
  return out;
}

Result<CheckedDownload> check_download(DownloadArgs args, std::string_view service_domain) {
  if (auto path = validate_local_path(args.localPath); !path) return fail(path.error());

  auto url = net::parse_url(args.downloadUrl);
  if (!url) return fail("Invalid download URL: " + url.error());
  if (url->scheme() != "https") return fail("Download URL must use HTTPS");
  if (url->has_credentials()) return fail("Invalid download URL");
  const auto& host = url->host_record();
  if (!host || host->serialized.empty()) return fail("Download URL missing host");
  if (host->kind == net::HostKind::kIpv4) return fail("Invalid download URL host");

  AuthMode mode{};
  if (args.authMode == "direct") {
    mode = AuthMode::direct;
    if (!is_service_host(host->serialized, service_domain)) return fail("Download URL host is not allowed");
    if (!url->pathname().starts_with(kDirectPrefix)) return fail("Invalid download URL path");
    if (args.serverUrl) {
      auto server = net::parse_url(*args.serverUrl);
      if (!server) return fail("Invalid server URL: " + server.error());
      const auto& server_host = server->host_record();
      if (!server_host || server_host->serialized != host->serialized) {
        return fail("Download URL does not match storage server");
      }
    }
  } else if (args.authMode == "proxied") {
    mode = AuthMode::proxied;
    if (!is_proxy_host(host->serialized, service_domain)) return fail("Download URL host is not allowed");
    if (!url->pathname().starts_with(kProxiedPrefix)) return fail("Invalid download URL path");
  } else {
    return fail("Invalid auth mode");
  }
  return CheckedDownload{std::move(args), std::move(url.value()), mode};
}

std::string part_path_for(const std::string& local_path) {
  std::filesystem::path path(local_path);
  // "/a/b/" names the folder b, as the final name of a path usually does.
  while (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
  std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return (path / "download.part").string();
  return path.replace_filename(name + ".part").string();
}

Status run_attempt(const CheckedDownload& download, const net::HttpClientConfig& http,
                   std::string_view service_domain) {
  const DownloadArgs& args = download.args;
  net::HttpRequest request;
  request.url = download.url.href();

  if (download.mode == AuthMode::direct) {
    if (!args.apiKey) return fail("Missing SFTPGo API key");
    request.credentials.push_back({"X-SFTPGO-API-KEY", *args.apiKey});
  } else {
    if (!args.accessToken) return fail("Missing access token");
    if (!args.serverUrl) return fail("Missing server URL");
    auto server = net::parse_url(*args.serverUrl);
    if (!server) return fail("Invalid server URL: " + server.error());
    if (server->scheme() != "https") return fail("Server URL must use HTTPS");
    if (server->has_credentials()) return fail("Invalid server URL");
    const auto& host = server->host_record();
    if (!host || host->serialized.empty()) return fail("Server URL missing host");
    const bool is_ip = host->kind == net::HostKind::kIpv4 || host->kind == net::HostKind::kIpv6;
    if (is_ip || !is_service_host(host->serialized, service_domain)) {
      return fail("Server URL host is not allowed");
    }
    request.credentials.push_back({"Authorization", "Bearer " + *args.accessToken});
    request.credentials.push_back({"X-Server-Url", *args.serverUrl});
  }

  PartFileSink sink(args.localPath);
  if (auto failure = net::perform(http, request, sink)) {
    sink.discard();
    using Kind = net::HttpFailure::Kind;
    switch (failure->kind) {
      case Kind::client:
        return fail("Could not create HTTP client: " + failure->description);
      case Kind::builder:
      case Kind::send:
      case Kind::redirect:
      case Kind::cancelled:
        return fail("Network error: " + failure->description);
      case Kind::body:
        if (!sink.succeeded()) return fail(status_failure(sink.head(), std::nullopt));
        return fail("Could not read file data: " + failure->description);
      case Kind::sink:
        return fail(failure->description);
    }
  }

  const net::ResponseHead& head = sink.head();
  if (!sink.succeeded()) {
    const std::string text =
        net::decode_body_text(sink.error_body(), head.header("content-type").value_or(""));
    return fail(status_failure(head, text));
  }

  const std::uint64_t received = sink.received();
  const auto size_failure = [&](std::string text) -> Status {
    sink.discard();
    return fail(std::move(text));
  };
  if (head.content_length && *head.content_length != 0 && *head.content_length != received) {
    return size_failure("Incomplete download: got " + std::to_string(received) +
                        " bytes, Content-Length was " + std::to_string(*head.content_length));
  }
  if (args.expectedSize && *args.expectedSize >= 1 &&
      static_cast<std::uint64_t>(*args.expectedSize) != received) {
    return size_failure("Incomplete download: got " + std::to_string(received) + " bytes, remote size was " +
                        std::to_string(*args.expectedSize));
  }
  if (received == 0) return size_failure("Download was empty");

  if (auto finished = sink.finish(); !finished) return size_failure(finished.error());
  return {};
}

// ---------------------------------------------------------------------------------------------

// Calls for the same local path share its ".part" file, so they run one after another. Keys are
// lexically normalised: "/a//b" and "/a/./b" name the same file.
struct Downloader::PathQueues {
  std::mutex mutex;
  std::map<std::string, std::deque<std::function<void()>>> waiting;
};

Downloader::Downloader(net::HttpClientConfig http, std::string service_domain, Schedule schedule)
    : http_(std::move(http)),
      service_domain_(std::move(service_domain)),
      schedule_(std::move(schedule)),
      queues_(std::make_unique<PathQueues>()) {}

Downloader::~Downloader() = default;

void Downloader::start(DownloadArgs args, Done done) {
  auto checked = check_download(std::move(args), service_domain_);
  if (!checked) {
    done(fail(checked.error()));
    return;
  }
  auto download = std::make_shared<const CheckedDownload>(std::move(checked.value()));
  const std::string key = std::filesystem::path(download->args.localPath).lexically_normal().string();

  auto self = shared_from_this();
  // Releases the path when the download is over and starts the next one waiting for it.
  auto finish = [self, key, done = std::move(done)](Status status) {
    std::function<void()> next;
    {
      std::lock_guard lock(self->queues_->mutex);
      auto& queue = self->queues_->waiting[key];
      if (queue.empty()) {
        self->queues_->waiting.erase(key);
      } else {
        next = std::move(queue.front());
        queue.pop_front();
      }
    }
    if (next) self->schedule_(std::chrono::milliseconds(0), std::move(next));
    done(std::move(status));
  };
  auto run = [self, download, finish = std::move(finish)] { self->attempt(download, 1, finish); };

  {
    std::lock_guard lock(queues_->mutex);
    auto [entry, first] = queues_->waiting.try_emplace(key);
    if (!first) {
      entry->second.push_back(std::move(run));
      return;
    }
  }
  schedule_(std::chrono::milliseconds(0), std::move(run));
}

void Downloader::attempt(std::shared_ptr<const CheckedDownload> download, int number, Done done) {
  Status result = run_attempt(*download, http_, service_domain_);
  if (result.ok() || number == kAttempts || !is_transient_failure(result.error())) {
    done(std::move(result));
    return;
  }
  auto self = shared_from_this();
  schedule_(kPauseStep * number,
            [self, download = std::move(download), number, done = std::move(done)]() mutable {
              self->attempt(std::move(download), number + 1, std::move(done));
            });
}

}  // namespace corvella::download
