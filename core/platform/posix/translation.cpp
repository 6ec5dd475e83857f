// SPDX-License-Identifier: MIT
#include "platform/posix/translation.h"

#include <libintl.h>

#include <clocale>
#include <filesystem>

#include "util/build_config.h"

namespace corvella::platform {

namespace {
constexpr const char* kTextDomain = build::kTextDomain;
}  // namespace

void use_user_locale(const std::string& catalogue_folder) {
  // Without the user's locale installed this leaves the C locale, and the texts stay English.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  bindtextdomain(kTextDomain, catalogue_folder.c_str());
  // GTK, libnotify and the terminal all take UTF-8, whatever the locale's own character set.
  bind_textdomain_codeset(kTextDomain, "UTF-8");
  textdomain(kTextDomain);
}

std::string catalogue_folder_for(const std::string& executable) {
  if (executable.empty()) return std::string(build::kInstalledCatalogueFolder);
  const std::filesystem::path program(executable);
  return (program.parent_path() / std::string(build::kCatalogueFolderFromProgram))
      .lexically_normal()
      .string();
}

const char* tr(const char* text) {
  return dgettext(kTextDomain, text);
}

const char* tr_n(const char* one, const char* other, std::uint64_t count) {
  return dngettext(kTextDomain, one, other, static_cast<unsigned long>(count));
}

}  // namespace corvella::platform
