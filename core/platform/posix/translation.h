// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace corvella::platform {

// Takes the language and the other conventions of the user's locale from the environment, except
// numbers: those stay as the C locale writes and reads them, so that nothing the program writes or
// parses (JSON, headers, sizes) changes with the desktop. Translations come from `catalogue_folder`.
// Call first in main, before any thread starts; the toolkit must then leave the locale alone.
void use_user_locale(const std::string& catalogue_folder);

// The catalogues of the program at `executable`: `share/locale` beside its `bin`, which is also
// where a build puts them beside the program it builds. The installed folder when `executable` is
// not known.
[[nodiscard]] std::string catalogue_folder_for(const std::string& executable);

// `text` in the user's language, or `text` itself where the catalogue has none. The answer lives as
// long as the program.
[[nodiscard]] const char* tr(const char* text);
// The same for a text about `count` things, in the form the user's language uses for that number.
[[nodiscard]] const char* tr_n(const char* one, const char* other, std::uint64_t count);
// Marks a text kept in a constant for the catalogue; whoever shows it passes it through tr().
constexpr const char* tr_noop(const char* text) {
  return text;
}

}  // namespace corvella::platform
