// SPDX-License-Identifier: MIT
#include "download/part_file.h"

#include <cerrno>
#include <filesystem>

#include "download/local_copy.h"
#include "platform/posix/process.h"
#include "platform/posix/temporaries.h"

namespace corvella::download {

namespace {

Failure disk(std::string text) {
  return fail(ErrorCode::disk, std::move(text));
}

// A transfer that fell short or went astray; the next attempt may do better.
Failure incomplete(std::string text) {
  // The transient flag marks the failure as one that another attempt may get past.
  return fail(ErrorCode::incomplete, std::move(text), /*transient=*/true);
}

std::string validator_of(const net::ResponseHead& head) {
  // If-Range takes a strong ETag or a date; a weak ETag cannot say that the bytes are the same.
  if (auto etag = head.header("etag"); etag && !etag->empty() && !etag->starts_with("W/")) {
    return std::string(*etag);
  }
  // With neither a strong ETag nor a Last-Modified header, the validator is empty, which makes
  // PartialBody::resumable false, so such a file is never continued.
  return std::string(head.header("last-modified").value_or(""));
}

}  // namespace

std::optional<ContentRange> parse_content_range(std::string_view text) {
  const auto number = [](std::string_view digits) -> std::optional<std::uint64_t> {
    // Allowing at most 19 digits keeps the value below 10^19, under the uint64 maximum of about
    // 1.8×10^19, so the loop below cannot overflow.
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
  // The last byte must lie inside the total: "bytes 100-199/200" passes and "bytes 100-200/200"
  // fails.
  if (!first || !last || !total || *first > *last || *last >= *total) return std::nullopt;
  return ContentRange{*first, *last, *total};
}

PartFileSink::PartFileSink(const DownloadArgs& args, PartialBody& partial, bool asked_rest,
                           ProgressHook progress, std::optional<std::uint64_t> expected)
    : own_root_(args.localRoot.value_or("")),
      partial_(partial),
      asked_rest_(asked_rest),
      progress_(std::move(progress)),
      expected_(expected) {
  const std::string& local_path = args.localPath;
  // The folder comes from the temporary path, and finish renames onto target_name_ inside that
  // same held-open folder.
  const std::filesystem::path part(platform::temporary_path_for(local_path));
  folder_path_ = part.parent_path().string();
  part_name_ = part.filename().string();
  target_name_ = std::filesystem::path(local_path).filename().string();
}

Status PartFileSink::noted(Status status) {
  // Keeping the last failure lets the caller read why the transfer stopped after the client has
  // given up on it.
  if (!status.ok()) refusal_ = status.failure();
  return status;
}

Status PartFileSink::accept_head(const net::ResponseHead& head) {
  // The head is stored even for an error status, so that succeeded() reflects it and accept_body
  // collects the error text.
  head_ = head;
  if (!succeeded()) return {};
  if (const auto& length = head.unusable_content_length) {
    if (length->empty()) return incomplete("Incomplete download: Content-Length was not a usable size");
    return incomplete("Incomplete download: Content-Length was " + *length + ", not a usable size");
  }
  // The folder is opened or made only for a 2xx answer with a usable length, so an error response
  // never creates a folder.
  auto folder = platform::Folder::open_or_create(folder_path_, own_root_);
  if (!folder) return disk(folder.error());
  folder_.emplace(std::move(folder.value()));
  platform::remove_leftovers_once(*folder_);
  if (head.status == 206) {
    if (asked_rest_) return continue_part();
    // Part of a file nobody asked for cannot be told from the whole of it.
    return incomplete("Incomplete download: the server sent part of the file unasked");
  }
  // A whole answer: the file starts again from zero, and this answer may be resumed later.
  partial_ = PartialBody{};
  // An unknown length leaves the total at 0, and resumable needs total > bytes, so such an answer
  // is never continued.
  partial_.total = head.content_length.value_or(0);
  partial_.validator = validator_of(head);
  auto file = folder_->create_fresh(part_name_);
  if (!file.ok()) return disk(file.error());
  file_.emplace(std::move(file.value()));
  return {};
}

Status PartFileSink::accept_body(std::string_view chunk) {
  if (!succeeded()) {
    error_body_.append(chunk);
    return {};
  }
  // range_length_ is set only for an accepted 206; after "bytes 100-199/200", a body of more than
  // 100 bytes is refused before the extra chunk is written.
  if (range_length_ && received_ + chunk.size() > *range_length_) {
    return incomplete("Incomplete download: the server sent more than the part it announced");
  }
  if (auto written = file_->write(chunk); !written) {
    // write_failed_ makes keep_or_discard throw the temporary file away, because its contents may
    // fall short of received().
    write_failed_ = true;
    return disk(written.error());
  }
  received_ += chunk.size();
  // Progress counts whole-file bytes, so a resumed download reports base_ plus this attempt's
  // bytes.
  if (progress_) progress_(base_ + received_, total());
  return {};
}

Result<DownloadOutcome> PartFileSink::finish(const std::tm& now) {
  (void)file_->mark_written();
  if (auto synced = file_->sync(); !synced) return disk(synced.error());
  auto on_disk = file_->size();
  if (!on_disk) return disk(on_disk.error());
  // On a resumed file the expected size is base_ plus this attempt's bytes; any difference means a
  // short write.
  if (*on_disk != received()) {
    return disk("Incomplete write: disk has " + std::to_string(*on_disk) + " bytes, expected " +
                std::to_string(received()));
  }
  if (auto closed = file_->close(); !closed) return disk(closed.error());
  if (folder_->is_removed()) return folder_gone();
  // A local path that ends in a slash has an empty file name and fails here, before any rename.
  if (target_name_.empty()) return disk(platform::system_error_text(ENOTDIR));
  DownloadOutcome outcome;
  // The user's file is moved aside before the rename, so it is never replaced.
  if (must_keep(*folder_, target_name_, part_name_)) {
    auto kept = keep_local_copy(*folder_, target_name_, now);
    if (!kept) return disk(kept.error());
    outcome.localCopyPath = std::move(kept.value());
  }
  if (auto renamed = folder_->rename(part_name_, target_name_); !renamed) {
    // A removed folder is checked first so the page gets folder_missing instead of the system's
    // text.
    return folder_->is_removed() ? folder_gone() : disk(renamed.error());
  }
  if (auto synced = folder_->sync(); !synced) return disk(synced.error());
  return outcome;
}

void PartFileSink::keep_or_discard() {
  // bytes is updated only from an intact file; resumable then decides whether the next attempt may
  // ask for the rest.
  if (!write_failed_ && file_) partial_.bytes = received();
  if (!write_failed_ && file_ && partial_.resumable()) {
    // Resetting closes the handles but leaves the temporary file on disk for the next attempt.
    file_.reset();
    folder_.reset();
    return;
  }
  discard();
}

void PartFileSink::discard() {
  file_.reset();
  // Clearing partial_ makes the next attempt start from zero.
  partial_ = PartialBody{};
  if (!folder_) return;
  folder_->remove_quietly(part_name_);
  folder_->remove_created_if_empty();
  folder_.reset();
}

Failure PartFileSink::folder_gone() const {
  return fail(ErrorCode::folder_missing,
              "The download folder was removed during the download: " + folder_path_);
}

// The same version: a proxy that ignores If-Range may answer a changed file with 206, and its
// tail must never be spliced onto the old head.
bool PartFileSink::same_version() const {
  const auto etag = head_.header("etag");
  // A validator that starts with a quote is an ETag and must match exactly; otherwise it is a
  // date, which counts only when the new answer has no strong ETag of its own.
  if (partial_.validator.starts_with('"')) return etag && *etag == partial_.validator;
  const auto date = head_.header("last-modified");
  return date && *date == partial_.validator && (!etag || etag->starts_with("W/") || etag->empty());
}

Status PartFileSink::continue_part() {
  const auto range = parse_content_range(head_.header("content-range").value_or(""));
  const bool length_fits =
      range && (!head_.content_length || *head_.content_length == range->last - range->first + 1);
  // The 206 must start at the kept byte count, run to the end of the same total and be the same
  // version: with 300 of 1000 bytes kept, only "bytes 300-999/1000" fits.
  if (!range || !length_fits || range->first != partial_.bytes || range->total != partial_.total ||
      range->last + 1 != range->total || !same_version()) {
    // refused_rest_ tells the caller that this Range answer cannot continue the temporary file.
    refused_rest_ = true;
    return fail(ErrorCode::incomplete, "the server answered another part of the file");
  }
  range_length_ = range->last - range->first + 1;
  auto file = folder_->open_to_continue(part_name_, partial_.bytes);
  if (!file.ok()) {
    refused_rest_ = true;
    return disk(file.error());
  }
  file_.emplace(std::move(file.value()));
  // Setting base_ makes received() and progress count from the bytes already in the file.
  base_ = partial_.bytes;
  return {};
}

void remove_part_file(const DownloadArgs& args) {
  const std::filesystem::path part(platform::temporary_path_for(args.localPath));
  // The folder is opened, never created; if it is gone, there is nothing to remove.
  auto folder = platform::Folder::open_existing(part.parent_path().string(), args.localRoot.value_or(""));
  if (folder) folder->remove_quietly(part.filename().string());
}

}  // namespace corvella::download
