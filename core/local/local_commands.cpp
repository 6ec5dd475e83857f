// SPDX-License-Identifier: MIT
#include "local/local_commands.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "download/download.h"
#include "download/rules.h"
#include "net/url.h"
#include "platform/posix/files.h"
#include "platform/posix/process.h"
#include "util/base64.h"

namespace corvella::local {

namespace {

// Unicode white space at either end, in UTF-8: the ASCII blanks, NEL, NBSP and the U+2000 block.
std::string_view trim_unicode_space(std::string_view text) {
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

Status ensure_directory(const std::string& path) {
  if (auto valid = download::validate_local_path(path); !valid) return fail(valid.error());
  return platform::create_directories(path);
}

}  // namespace

std::string temporary_name_for(std::string_view name) {
  constexpr std::string_view kSuffix = ".part";
  if (name.size() + kSuffix.size() <= kNameMax) return std::string(name) + std::string(kSuffix);
  // Too long for the file system with the suffix: a shortened name, told apart from other long
  // names with the same beginning by a hash of the whole name.
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string_view>{}(name));
  std::size_t keep = kNameMax - kSuffix.size() - 1 - 16;
  // Never cut a UTF-8 sequence in two.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return std::string(name.substr(0, keep)) + "~" + hash + std::string(kSuffix);
}

namespace {

std::string temporary_path_for(const std::string& path) {
  std::filesystem::path target(path);
  return (target.parent_path() / temporary_name_for(target.filename().string())).string();
}

// Written beside the target and renamed over it, so a failed write never leaves half a file where
// a good one was.
Status write_downloaded_file(const std::string& path, const std::string& data_base64) {
  if (auto valid = download::validate_local_path(path); !valid) return fail(valid.error());
  auto bytes = decode_base64(data_base64);
  if (!bytes) return fail("Invalid file data: " + bytes.error());
  const auto parent = std::filesystem::path(path).parent_path().string();
  if (!parent.empty()) {
    if (auto made = platform::create_directories(parent); !made) return made;
  }
  const std::string temporary = temporary_path_for(path);
  auto file = platform::OutputFile::create(temporary);
  if (!file) return fail(file.error());
  Status written = file->write(bytes.value());
  if (written) written = file->sync();
  if (written) written = file->close();
  if (written) written = platform::rename_file(temporary, path);
  if (!written) platform::remove_file_quietly(temporary);
  return written;
}

Result<bridge::Json> to_null(const Status& status) {
  if (!status) return fail(status.error());
  return bridge::Json(nullptr);
}

}  // namespace

Status open_external_url(const LocalCommandsConfig& config, std::string_view text) {
  auto url = net::parse_url(trim_unicode_space(text));
  if (!url) return fail("Invalid URL: " + url.error());
  if (url->scheme() != "https") return fail("Only HTTPS links are allowed");
  if (!url->host_record() || url->hostname().empty()) return fail("URL missing host");
  if (!download::is_service_host(url->hostname(), config.service_domain))
    return fail("URL host is not allowed");
  const SpawnFn& spawn = config.spawn ? config.spawn : SpawnFn(platform::spawn_detached);
  return spawn(std::string(config.programs.link_opener), {url->href()});
}

void register_local_commands(bridge::CommandRegistry& registry, LocalCommandsConfig config) {
  if (!config.spawn) config.spawn = platform::spawn_detached;
  registry.add_simple("ensure_directory", [](const bridge::Args& args) -> Result<bridge::Json> {
    auto path = args.required_path("path");
    if (!path) return fail(path.error());
    return to_null(ensure_directory(path.value()));
  });
  registry.add_simple("write_downloaded_file", [](const bridge::Args& args) -> Result<bridge::Json> {
    auto path = args.required_path("path");
    if (!path) return fail(path.error());
    auto data = args.required_string("dataBase64");
    if (!data) return fail(data.error());
    return to_null(write_downloaded_file(path.value(), data.value()));
  });
  // A machine without sound is normal (a server, a muted session): say so once and go on.
  registry.add_simple("play_notification_sound",
                      [play = config.play_sound,
                       said = std::make_shared<bool>(false)](const bridge::Args&) -> Result<bridge::Json> {
                        const Status played = play ? play() : Status(fail("no sound output"));
                        if (!played && !*said) {
                          *said = true;
                          std::fprintf(stderr, "[sound] cannot play the download sound: %s\n",
                                       played.error().c_str());
                        }
                        return bridge::Json(nullptr);
                      });
  registry.add_simple("open_external_url", [config](const bridge::Args& args) -> Result<bridge::Json> {
    auto url = args.required_string("url");
    if (!url) return fail(url.error());
    return to_null(open_external_url(config, url.value()));
  });
}

}  // namespace corvella::local
