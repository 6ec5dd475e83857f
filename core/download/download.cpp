// SPDX-License-Identifier: MIT
#include "download/download.h"

#include <cerrno>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>

#include "download/rules.h"
#include "net/http_status.h"
#include "net/text_decode.h"
#include "platform/posix/files.h"
#include "platform/posix/process.h"
#include "platform/posix/temporaries.h"

namespace corvella::download {

namespace {

constexpr std::string_view kDirectPrefix = "/api/v2/user/files";
constexpr std::string_view kProxiedPrefix = "/web/api/sftpgo-user/files";

template <class T>
Result<T> take(Result<T> result, T& into) {
  if (result.ok()) into = std::move(result.value());
  return result;
}

std::tm local_time_now() {
  const std::time_t now = std::time(nullptr);
  std::tm out{};
  localtime_r(&now, &out);
  return out;
}

// Streams the body of a successful response into the temporary file, counting bytes as they come;
// keeps the body of any other status as text for the error. The folder is reached without
// following links and held open, so the rename lands beside the temporary file that was written.
// When the rest of a file was asked for, only a 206 of the same version that continues exactly
// where the temporary file ends is appended to it.
class PartFileSink final : public net::ResponseSink {
 public:
  PartFileSink(const DownloadArgs& args, PartialBody& partial, bool asked_rest, const AttemptHooks& hooks,
               std::optional<std::uint64_t> expected)
      : own_root_(args.localRoot.value_or("")),
        partial_(partial),
        asked_rest_(asked_rest),
        hooks_(hooks),
        expected_(expected) {
    const std::string& local_path = args.localPath;
    const std::filesystem::path part(platform::temporary_path_for(local_path));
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
    auto folder = platform::Folder::open_or_create(folder_path_, own_root_);
    if (!folder) return fail(folder.error());
    folder_.emplace(std::move(folder.value()));
    platform::remove_leftovers_once(*folder_);
    if (head.status == 206) {
      if (asked_rest_) return continue_part();
      // Part of a file nobody asked for cannot be told from the whole of it.
      return fail("Incomplete download: the server sent part of the file unasked");
    }
    // A whole answer: the file starts again from zero, and this answer may be resumed later.
    partial_ = PartialBody{};
    partial_.total = head.content_length.value_or(0);
    partial_.validator = validator_of(head);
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
    if (range_length_ && received_ + chunk.size() > *range_length_) {
      return fail("Incomplete download: the server sent more than the part it announced");
    }
    if (auto written = file_->write(chunk); !written) {
      write_failed_ = true;
      return written;
    }
    received_ += chunk.size();
    if (hooks_.progress) hooks_.progress(base_ + received_, total());
    return {};
  }

  [[nodiscard]] bool succeeded() const { return head_.status >= 200 && head_.status <= 299; }
  [[nodiscard]] const net::ResponseHead& head() const { return head_; }
  // Bytes of the whole file in the temporary file so far.
  [[nodiscard]] std::uint64_t received() const { return base_ + received_; }
  [[nodiscard]] std::uint64_t received_now() const { return received_; }
  [[nodiscard]] bool resumed() const { return base_ > 0; }
  [[nodiscard]] const std::string& error_body() const { return error_body_; }
  // The answer to the Range could not continue the temporary file.
  [[nodiscard]] bool refused_rest() const { return refused_rest_; }
  // The bytes a 206 announced in its Content-Range, when this answer is one.
  [[nodiscard]] std::optional<std::uint64_t> range_length() const { return range_length_; }
  [[nodiscard]] std::optional<std::uint64_t> total() const {
    if (partial_.total > 0) return partial_.total;
    if (expected_) return expected_;
    return std::nullopt;
  }

  // Records what was written, makes the bytes durable, checks them, keeps a user's own file
  // aside and renames the temporary file over the target; the target changes in this one step or
  // not at all. The folder is flushed before the answer, so whoever records the file as arrived
  // is never ahead of the disk.
  Result<DownloadOutcome> finish(const AttemptHooks& hooks) {
    (void)file_->mark_written();
    if (auto synced = file_->sync(); !synced) return fail(synced.error());
    auto on_disk = file_->size();
    if (!on_disk) return fail(on_disk.error());
    if (*on_disk != received()) {
      return fail("Incomplete write: disk has " + std::to_string(*on_disk) + " bytes, expected " +
                  std::to_string(received()));
    }
    if (auto closed = file_->close(); !closed) return fail(closed.error());
    if (folder_->is_removed()) return folder_gone();
    if (target_name_.empty()) return fail(platform::system_error_text(ENOTDIR));
    DownloadOutcome outcome;
    if (must_keep()) {
      auto kept = keep_local_copy(hooks.local_now ? hooks.local_now() : local_time_now());
      if (!kept) return fail(kept.error());
      outcome.localCopyPath = std::move(kept.value());
    }
    if (auto renamed = folder_->rename(part_name_, target_name_); !renamed) {
      return folder_->is_removed() ? folder_gone() : fail(renamed.error());
    }
    if (auto synced = folder_->sync(); !synced) return fail(synced.error());
    return outcome;
  }

  // After a broken transfer: keeps the temporary file when the next attempt can continue it.
  void keep_or_discard() {
    if (!write_failed_ && file_) partial_.bytes = received();
    if (!write_failed_ && file_ && partial_.resumable()) {
      file_.reset();
      folder_.reset();
      return;
    }
    discard();
  }

  // Leaves nothing of this attempt behind: the temporary file and any folder made for it, if empty.
  void discard() {
    file_.reset();
    partial_ = PartialBody{};
    if (!folder_) return;
    folder_->remove_quietly(part_name_);
    folder_->remove_created_if_empty();
    folder_.reset();
  }

 private:
  Failure folder_gone() const {
    return fail("The download folder was removed during the download: " + folder_path_);
  }

  // A file at the target that the program did not write, or that was changed since, must survive.
  [[nodiscard]] bool must_keep() const {
    // Nothing there, or a folder (the rename then fails with the system's own text).
    if (!folder_->exists(target_name_) || folder_->is_folder(target_name_)) return false;
    switch (folder_->written_by_us(target_name_)) {
      case platform::WrittenByUs::yes:
        return false;
      case platform::WrittenByUs::no:
        return true;
      case platform::WrittenByUs::unknown:
        return !folder_->same_contents(target_name_, part_name_);
    }
    return true;
  }

  // Moves the user's file out of the way of the new one, to a name that says what it is.
  Result<std::string> keep_local_copy(const std::tm& when) {
    for (int number = 1; number <= 100; ++number) {
      const std::string copy = local_copy_name(target_name_, when, number);
      auto moved = folder_->rename_no_replace(target_name_, copy);
      if (moved.ok()) return (std::filesystem::path(folder_->path()) / copy).string();
      if (!folder_->exists(copy)) return fail(moved.error());
    }
    return fail(platform::system_error_text(EEXIST));
  }

  static std::string validator_of(const net::ResponseHead& head) {
    // If-Range takes a strong ETag or a date; a weak ETag cannot say that the bytes are the same.
    if (auto etag = head.header("etag"); etag && !etag->empty() && !etag->starts_with("W/")) {
      return std::string(*etag);
    }
    return std::string(head.header("last-modified").value_or(""));
  }

  // The same version: a proxy that ignores If-Range may answer a changed file with 206, and its
  // tail must never be spliced onto the old head.
  [[nodiscard]] bool same_version() const {
    const auto etag = head_.header("etag");
    if (partial_.validator.starts_with('"')) return etag && *etag == partial_.validator;
    const auto date = head_.header("last-modified");
    return date && *date == partial_.validator && (!etag || etag->starts_with("W/") || etag->empty());
  }

  Status continue_part() {
    const auto range = parse_content_range(head_.header("content-range").value_or(""));
    const bool length_fits =
        range && (!head_.content_length || *head_.content_length == range->last - range->first + 1);
    if (!range || !length_fits || range->first != partial_.bytes || range->total != partial_.total ||
        range->last + 1 != range->total || !same_version()) {
      refused_rest_ = true;
      return fail("the server answered another part of the file");
    }
    range_length_ = range->last - range->first + 1;
    auto file = folder_->open_to_continue(part_name_, partial_.bytes);
    if (!file.ok()) {
      refused_rest_ = true;
      return fail(file.error());
    }
    file_.emplace(std::move(file.value()));
    base_ = partial_.bytes;
    return {};
  }

  std::string folder_path_;
  std::string part_name_;
  std::string target_name_;
  std::string own_root_;
  PartialBody& partial_;
  bool asked_rest_;
  const AttemptHooks& hooks_;
  std::optional<std::uint64_t> expected_;
  net::ResponseHead head_;
  std::optional<platform::Folder> folder_;
  std::optional<platform::OutputFile> file_;
  std::uint64_t base_ = 0;
  std::uint64_t received_ = 0;
  bool write_failed_ = false;
  bool refused_rest_ = false;
  std::optional<std::uint64_t> range_length_;
  std::string error_body_;
};

// Removes a temporary file kept for a next attempt that will not come; never through a link.
void remove_part_file(const DownloadArgs& args) {
  const std::filesystem::path part(platform::temporary_path_for(args.localPath));
  auto folder = platform::Folder::open_existing(part.parent_path().string(), args.localRoot.value_or(""));
  if (folder) folder->remove_quietly(part.filename().string());
}

std::string status_failure(const net::ResponseHead& head, std::optional<std::string_view> body) {
  std::string text =
      "Download failed (" + std::to_string(head.status) + " " + std::string(net::reason_phrase(head.status));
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
  if (auto r = take(args.optional_path("localRoot"), out.localRoot); !r) return fail(r.error());
  return out;
}

Result<CheckedDownload> check_download(DownloadArgs args, std::string_view service_domain) {
  if (auto path = validate_local_path(args.localPath); !path) return fail(path.error());
  if (args.localRoot) {
    if (auto root = validate_local_path(*args.localRoot); !root) return fail(root.error());
    if (!is_below(args.localPath, *args.localRoot)) return fail("Download path is outside the local folder");
  }
  if (platform::is_temporary_name(std::filesystem::path(args.localPath).filename().string())) {
    return fail("Download path has the form of the program's temporary files");
  }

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

std::optional<ContentRange> parse_content_range(std::string_view text) {
  const auto number = [](std::string_view digits) -> std::optional<std::uint64_t> {
    if (digits.empty() || digits.size() > 19 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
  };
  if (!text.starts_with("bytes ")) return std::nullopt;
  text.remove_prefix(6);
  const auto dash = text.find('-');
  const auto slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
  const auto first = number(text.substr(0, dash));
  const auto last = number(text.substr(dash + 1, slash - dash - 1));
  const auto total = number(text.substr(slash + 1));
  if (!first || !last || !total || *first > *last || *last >= *total) return std::nullopt;
  return ContentRange{*first, *last, *total};
}

std::string local_copy_name(std::string_view name, const std::tm& when, int number) {
  char stamp[32] = {};
  (void)std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M", &when);
  std::string label = " (local copy " + std::string(stamp);
  if (number > 1) label.append(" ").append(std::to_string(number));
  label += ")";
  // The extension stays last so that the copy still opens with the same program; a name that
  // only starts with a dot has none.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name) + label;
  return std::string(name.substr(0, dot)) + label + std::string(name.substr(dot));
}

Status run_attempt(const CheckedDownload& download, const net::HttpClientConfig& http,
                   std::string_view service_domain) {
  PartialBody partial;
  auto outcome = run_attempt(download, http, service_domain, partial, AttemptHooks{});
  if (!outcome) return fail(outcome.error());
  return {};
}

Result<DownloadOutcome> run_attempt(const CheckedDownload& download, const net::HttpClientConfig& http,
                                    std::string_view service_domain, PartialBody& partial,
                                    const AttemptHooks& hooks) {
  const DownloadArgs& args = download.args;
  net::HttpRequest request;
  request.url = download.url.href();
  request.cancelled = hooks.cancelled;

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

  if (!partial.resumable()) partial = PartialBody{};
  std::optional<std::uint64_t> expected;
  if (args.expectedSize && *args.expectedSize >= 1) expected = static_cast<std::uint64_t>(*args.expectedSize);

  // At most twice: asking for the rest, then, when the answer cannot continue the file, for all.
  for (;;) {
    const bool ask_rest = partial.resumable();
    net::HttpRequest sent = request;
    if (ask_rest) {
      sent.headers.push_back({"Range", "bytes=" + std::to_string(partial.bytes) + "-"});
      sent.headers.push_back({"If-Range", partial.validator});
    }
    PartFileSink sink(args, partial, ask_rest, hooks, expected);
    const auto failure = net::perform(http, sent, sink);
    const bool start_over = ask_rest && (sink.refused_rest() || (!failure && sink.head().status == 416));
    if (start_over) {
      sink.discard();
      continue;
    }
    if (failure) {
      using Kind = net::HttpFailure::Kind;
      if (failure->kind == Kind::cancelled) {
        sink.discard();
        return fail(std::string(kCancelledText));
      }
      // A broken body may be continued by the next attempt; anything else leaves nothing behind.
      if (failure->kind == Kind::body) {
        sink.keep_or_discard();
      } else {
        sink.discard();
      }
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
    const auto size_failure = [&](std::string text) -> Result<DownloadOutcome> {
      sink.discard();
      return fail(std::move(text));
    };
    const auto announced = sink.range_length() ? sink.range_length() : head.content_length;
    if (announced && (*announced != 0 || sink.range_length()) && *announced != sink.received_now()) {
      // A body that ended early may still be continued by the next attempt.
      sink.keep_or_discard();
      return fail("Incomplete download: got " + std::to_string(received) + " bytes, Content-Length was " +
                  std::to_string(sink.resumed() ? partial.total : *announced));
    }
    if (expected && *expected != received) {
      return size_failure("Incomplete download: got " + std::to_string(received) +
                          " bytes, remote size was " + std::to_string(*expected));
    }
    if (received == 0) return size_failure("Download was empty");

    auto finished = sink.finish(hooks);
    if (!finished) return size_failure(finished.error());
    partial = PartialBody{};
    return finished;
  }
}

// ---------------------------------------------------------------------------------------------

// Calls for the same local path share its temporary file, so they run one after another. Keys are
// lexically normalised: "/a//b" and "/a/./b" name the same file.
struct Downloader::PathQueues {
  std::mutex mutex;
  std::map<std::string, std::deque<std::function<void()>>> waiting;
  // Every queued or running call of each path, for cancel().
  std::multimap<std::string, std::shared_ptr<std::atomic<bool>>> calls;
};

// One call of the command across its attempts.
struct Downloader::Call {
  CheckedDownload download;
  std::string key;
  std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
  PartialBody partial;
  std::chrono::steady_clock::time_point last_progress{};
};

Downloader::Downloader(net::HttpClientConfig http, std::string service_domain, Schedule schedule,
                       Progress progress)
    : http_(std::move(http)),
      service_domain_(std::move(service_domain)),
      schedule_(std::move(schedule)),
      progress_(std::move(progress)),
      queues_(std::make_unique<PathQueues>()) {}

Downloader::~Downloader() = default;

void Downloader::start(DownloadArgs args, Done done) {
  auto checked = check_download(std::move(args), service_domain_);
  if (!checked) {
    done(fail(checked.error()));
    return;
  }
  auto call = std::make_shared<Call>();
  call->download = std::move(checked.value());
  call->key = std::filesystem::path(call->download.args.localPath).lexically_normal().string();

  auto self = shared_from_this();
  // Releases the path when the download is over and starts the next one waiting for it.
  auto finish = [self, call, done = std::move(done)](Result<DownloadOutcome> result) {
    std::function<void()> next;
    {
      std::lock_guard lock(self->queues_->mutex);
      auto [first, last] = self->queues_->calls.equal_range(call->key);
      for (auto it = first; it != last; ++it) {
        if (it->second == call->cancelled) {
          self->queues_->calls.erase(it);
          break;
        }
      }
      auto& queue = self->queues_->waiting[call->key];
      if (queue.empty()) {
        self->queues_->waiting.erase(call->key);
      } else {
        next = std::move(queue.front());
        queue.pop_front();
      }
    }
    // A failed call leaves nothing behind: the next call starts afresh.
    if (!result && call->partial.bytes > 0) remove_part_file(call->download.args);
    if (next) self->schedule_(std::chrono::milliseconds(0), std::move(next));
    done(std::move(result));
  };
  auto run = [self, call, finish = std::move(finish)] { self->attempt(call, 1, finish); };

  {
    std::lock_guard lock(queues_->mutex);
    queues_->calls.emplace(call->key, call->cancelled);
    auto [entry, first] = queues_->waiting.try_emplace(call->key);
    if (!first) {
      entry->second.push_back(std::move(run));
      return;
    }
  }
  schedule_(std::chrono::milliseconds(0), std::move(run));
}

bool Downloader::cancel(const std::string& local_path) {
  const std::string key = std::filesystem::path(local_path).lexically_normal().string();
  std::lock_guard lock(queues_->mutex);
  auto [first, last] = queues_->calls.equal_range(key);
  bool any = false;
  for (auto it = first; it != last; ++it) {
    any = any || !it->second->load();
    it->second->store(true);
  }
  return any;
}

void Downloader::cancel_all() {
  std::lock_guard lock(queues_->mutex);
  for (auto& [key, cancelled] : queues_->calls) cancelled->store(true);
}

void Downloader::attempt(std::shared_ptr<Call> call, int number, Done done) {
  if (call->cancelled->load()) {
    done(fail(std::string(kCancelledText)));
    return;
  }
  AttemptHooks hooks;
  hooks.cancelled = call->cancelled;
  if (progress_) {
    hooks.progress = [this, call](std::uint64_t received, std::optional<std::uint64_t> total) {
      const auto now = std::chrono::steady_clock::now();
      if (now - call->last_progress < kProgressInterval) return;
      call->last_progress = now;
      progress_(call->download.args.localPath, received, total);
    };
  }
  auto result = run_attempt(call->download, http_, service_domain_, call->partial, hooks);
  if (result.ok() || number == kAttempts || !is_transient_failure(result.error()) ||
      call->cancelled->load()) {
    if (!result.ok() && call->cancelled->load()) result = fail(std::string(kCancelledText));
    done(std::move(result));
    return;
  }
  auto self = shared_from_this();
  schedule_(kPauseStep * number, [self, call = std::move(call), number, done = std::move(done)]() mutable {
    self->attempt(std::move(call), number + 1, std::move(done));
  });
}

}  // namespace corvella::download
