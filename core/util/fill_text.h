// SPDX-License-Identifier: MIT
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace corvella {

// Puts values into a translated text: "%s" takes the next value, "%2$s" the second one (so that a
// language can reorder them), "%%" is a percent sign. A placeholder without a value gives nothing,
// and anything else after a "%" stays as it is written: a catalogue's mistake never reads memory
// that is not there, as printf would.
[[nodiscard]] std::string fill_text(std::string_view text, std::initializer_list<std::string_view> values);

}  // namespace corvella
