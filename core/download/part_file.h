// SPDX-License-Identifier: MIT
// The temporary file a download is written to, and how a broken transfer is continued in it.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "download/download_args.h"
#include "net/http_client.h"
#include "platform/posix/files.h"
#include "util/result.h"

namespace corvella::download {

// What a finished download did besides writing the file.
struct DownloadOutcome {
  // Where a local file that the program had not written (or that was changed since) was kept.
  std::optional<std::string> localCopyPath;  // NOLINT(readability-identifier-naming): the page's key
};

// What the temporary file holds between the attempts of one download, so that the next attempt
// can ask for the rest instead of starting again.
struct PartialBody {
  std::uint64_t bytes = 0;  // in the temporary file
  std::uint64_t total = 0;  // the whole file, as the first answer declared it
  std::string validator;    // that answer's strong ETag, else its Last-Modified
  [[nodiscard]] bool resumable() const { return bytes > 0 && total > bytes && !validator.empty(); }
};

struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::uint64_t total = 0;
};
// "bytes 100-199/200"; nothing for "*/200", an unknown total or anything malformed.
[[nodiscard]] std::optional<ContentRange> parse_content_range(std::string_view text);

using ProgressHook = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

// Streams the body of a successful response into the temporary file, counting bytes as they come;
// keeps the body of any other status as text for the error. The folder is reached without
// following links and held open, so the rename lands beside the temporary file that was written.
// When the rest of a file was asked for, only a 206 of the same version that continues exactly
// where the temporary file ends is appended to it.
class PartFileSink final : public net::ResponseSink {
 public:
  PartFileSink(const DownloadArgs& args, PartialBody& partial, bool asked_rest, ProgressHook progress,
               std::optional<std::uint64_t> expected);

  Status on_head(const net::ResponseHead& head) override { return noted(accept_head(head)); }
  Status on_body(std::string_view chunk) override { return noted(accept_body(chunk)); }

  [[nodiscard]] bool succeeded() const { return head_.status >= 200 && head_.status <= 299; }
  [[nodiscard]] const net::ResponseHead& head() const { return head_; }
  // Bytes of the whole file in the temporary file so far.
  [[nodiscard]] std::uint64_t received() const { return base_ + received_; }
  [[nodiscard]] std::uint64_t received_now() const { return received_; }
  [[nodiscard]] bool resumed() const { return base_ > 0; }
  [[nodiscard]] const std::string& error_body() const { return error_body_; }
  // Why the sink last refused what it was given, kind and all.
  [[nodiscard]] const std::optional<Error>& refusal() const { return refusal_; }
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
  // aside (named for `now`) and renames the temporary file over the target; the target changes
  // in this one step or not at all. The folder is flushed before the answer, so whoever records
  // the file as arrived is never ahead of the disk.
  Result<DownloadOutcome> finish(const std::tm& now);

  // After a broken transfer: keeps the temporary file when the next attempt can continue it.
  void keep_or_discard();
  // Leaves nothing of this attempt behind: the temporary file and any folder made for it, if empty.
  void discard();

 private:
  Status noted(Status status);
  Status accept_head(const net::ResponseHead& head);
  Status accept_body(std::string_view chunk);
  [[nodiscard]] Failure folder_gone() const;
  [[nodiscard]] bool same_version() const;
  Status continue_part();

  std::string folder_path_;
  std::string part_name_;
  std::string target_name_;
  std::string own_root_;
  PartialBody& partial_;
  bool asked_rest_;
  ProgressHook progress_;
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
  std::optional<Error> refusal_;
};

// Removes a temporary file kept for a next attempt that will not come; never through a link.
void remove_part_file(const DownloadArgs& args);

}  // namespace corvella::download
