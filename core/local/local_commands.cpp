// SPDX-License-Identifier: MIT
#include "local/local_commands.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "download/download.h"
#include "download/local_path.h"
#include "download/service_hosts.h"
#include "net/url.h"
#include "platform/posix/files.h"
#include "platform/posix/process.h"
#include "platform/posix/temporaries.h"
#include "util/base64.h"

namespace corvella::local {

namespace {

// Unicode white space at either end, in UTF-8: the ASCII blanks, NEL, NBSP and the U+2000 block.
std::string_view trim_unicode_space(std::string_view text) {
  // Each entry is compared as a whole byte sequence, so a multi-byte entry is removed only when
  // all of its bytes are present at that end.
  static constexpr std::string_view kSpaces[] = {" ",
                                                 "\t",
                                                 "\n",
                                                 "\v",
                                                 "\f",
                                                 "\r",
                                                 "\xC2\x85",
                                                 "\xC2\xA0",
                                                 "\xE1\x9A\x80",
                                                 "\xE2\x80\x80",
                                                 "\xE2\x80\x81",
                                                 "\xE2\x80\x82",
                                                 "\xE2\x80\x83",
                                                 "\xE2\x80\x84",
                                                 "\xE2\x80\x85",
                                                 "\xE2\x80\x86",
                                                 "\xE2\x80\x87",
                                                 "\xE2\x80\x88",
                                                 "\xE2\x80\x89",
                                                 "\xE2\x80\x8A",
                                                 "\xE2\x80\xA8",
                                                 "\xE2\x80\xA9",
                                                 "\xE2\x80\xAF",
                                                 "\xE2\x81\x9F",
                                                 "\xE3\x80\x80"};
  // The passes repeat until one removes nothing, so a mixed run of different spaces is trimmed
  // completely; text made only of spaces ends up empty.
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (auto space : kSpaces) {
      if (text.starts_with(space)) {
        text.remove_prefix(space.size());
        trimmed = true;
      }
      if (text.ends_with(space)) {
        text.remove_suffix(space.size());
        trimmed = true;
      }
    }
  }
  return text;
}

// Links up to the folder the user chose (`root`) are theirs and followed; without it, or below
// it, a symbolic link on the way is refused, so a link planted there never redirects a write.
Status ensure_directory(const std::string& path, const std::optional<std::string>& root) {
  // The path is checked before any folder is touched, and the rejection reason is passed on
  // unchanged.
  if (auto valid = download::validate_local_path(path); !valid) return fail(valid.failure());
  // Without a localRoot the root given is "/".
  auto folder = platform::Folder::open_or_create(path, root.value_or("/"));
  if (!folder) return fail(folder.failure());
  return {};
}

// Written to a temporary file of the program's own beside the target and put in place durably,
// so a failed write never leaves half a file where a good one was.
Status write_downloaded_file(const std::string& path, const std::string& data_base64,
                             const std::optional<std::string>& root) {
  if (auto valid = download::validate_local_path(path); !valid) return fail(valid.failure());
  auto bytes = decode_base64(data_base64);
  if (!bytes) return fail(prefixed("Invalid file data: ", bytes.failure()));
  const std::filesystem::path target(path);
  const std::string name = target.filename().string();
  // A path whose last component is empty, "." or ".." (for example one ending in a separator)
  // names no file, so it fails with the system's is-a-directory text.
  if (name.empty() || name == "." || name == "..") return fail_text(platform::system_error_text(EISDIR));
  // This keeps the target from ever sharing a name with the temporaries this function creates next
  // to it.
  if (platform::is_temporary_name(name)) {
    return fail_text("Download path has the form of the program's temporary files");
  }
  auto folder = platform::Folder::open_or_create(target.parent_path().string(), root.value_or("/"));
  if (!folder) return fail(folder.failure());
  // This runs before a new temporary is created in the folder.
  platform::remove_leftovers_once(*folder);
  // The temporary's name is derived from the final name and is created in the same folder as the
  // target.
  const std::string temporary = platform::temporary_name_for(name);
  auto file = folder->create_fresh(temporary);
  if (!file) return fail(file.failure());
  // The file is put in place only after the whole write succeeded. After a failure in either step
  // the temporary is removed without reporting, and the first failure is what the caller gets.
  Status written = file->write(bytes.value());
  if (written) written = folder->put_in_place(*file, temporary, name);
  if (!written) folder->remove_quietly(temporary);
  return written;
}

// Turns a Status into the command reply: JSON null on success, otherwise the same failure.
Result<bridge::Json> to_null(const Status& status) {
  if (!status) return fail(status.failure());
  return bridge::Json(nullptr);
}

}  // namespace

Status open_external_url(const LocalCommandsConfig& config, std::string_view text) {
  // The text is trimmed before parsing, so spaces around a pasted address do not make it invalid.
  auto url = net::parse_url(trim_unicode_space(text));
  if (!url) return fail(prefixed("Invalid URL: ", url.failure()));
  if (url->scheme() != "https") return fail_text("Only HTTPS links are allowed");
  // An address with no host record, or with an empty hostname, is refused before the host check.
  if (!url->host_record() || url->hostname().empty()) return fail_text("URL missing host");
  // The host must belong to the configured service domain; every other host fails here, even over
  // https.
  if (!download::is_service_host(url->hostname(), config.service_domain))
    return fail_text("URL host is not allowed");
  // Direct callers that leave spawn unset get spawn_detached; the reference binds to a temporary
  // whose lifetime is extended to the end of the function.
  const SpawnFn& spawn = config.spawn ? config.spawn : SpawnFn(platform::spawn_detached);
  // The program receives the parser's serialised href as a single argument, not the text that came
  // in.
  return spawn(std::string(config.programs.link_opener), {url->href()});
}

void register_local_commands(bridge::CommandRegistry& registry, LocalCommandsConfig config) {
  // This is filled in before `config` is copied into the open_external_url command below, so that
  // command always has a spawner.
  if (!config.spawn) config.spawn = platform::spawn_detached;
  registry.add_simple("ensure_directory", [](const bridge::Args& args) -> Result<bridge::Json> {
    auto path = args.required_path("path");
    if (!path) return fail(path.failure());
    // localRoot may be absent; only a value that is present but unusable fails the command.
    auto root = args.optional_path("localRoot");
    if (!root) return fail(root.failure());
    return to_null(ensure_directory(path.value(), root.value()));
  });
  // The file content arrives as base64 text and is decoded inside write_downloaded_file.
  registry.add_simple("write_downloaded_file", [](const bridge::Args& args) -> Result<bridge::Json> {
    auto path = args.required_path("path");
    if (!path) return fail(path.failure());
    auto data = args.required_string("dataBase64");
    if (!data) return fail(data.failure());
    auto root = args.optional_path("localRoot");
    if (!root) return fail(root.failure());
    return to_null(write_downloaded_file(path.value(), data.value(), root.value()));
  });
  // A machine without sound is normal (a server, a muted session): say so once and go on.
  registry.add_simple("play_notification_sound",
                      [play = config.play_sound,
                       said = std::make_shared<bool>(false)](const bridge::Args&) -> Result<bridge::Json> {
                        // A missing play function counts as a failed play.
                        const Status played = play ? play() : Status(fail_text("no sound output"));
                        // Only the first failure is printed. The command returns null whether or
                        // not the sound played, so the page never sees a sound failure.
                        if (!played && !*said) {
                          *said = true;
                          std::fprintf(stderr, "[sound] cannot play the download sound: %s\n",
                                       played.error().c_str());
                        }
                        return bridge::Json(nullptr);
                      });
  // Captures the config as it was after the spawn default was filled in.
  registry.add_simple("open_external_url", [config](const bridge::Args& args) -> Result<bridge::Json> {
    auto url = args.required_string("url");
    if (!url) return fail(url.failure());
    return to_null(open_external_url(config, url.value()));
  });
}

}  // namespace corvella::local
