// SPDX-License-Identifier: MIT
#include "util/fill_text.h"

#include <cstddef>

namespace corvella {

namespace {

// What follows a "%" at text[at - 1]: how many characters the placeholder takes, and which value.
struct Placeholder {
  std::size_t length = 0;    // characters after the "%"; 0: not a placeholder
  std::size_t position = 0;  // 1-based value number; 0: the next one in turn
};

Placeholder read_placeholder(std::string_view text, std::size_t at) {
  if (at < text.size() && text[at] == 's') return {1, 0};
  std::size_t end = at;
  std::size_t number = 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - at < 3) {
    number = number * 10 + static_cast<std::size_t>(text[end] - '0');
    ++end;
  }
  if (end == at || number == 0 || end + 1 >= text.size() || text[end] != '$' || text[end + 1] != 's')
    return {};
  return {end + 2 - at, number};
}

}  // namespace

std::string fill_text(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(text.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    if (text[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    const Placeholder placeholder = read_placeholder(text, i + 1);
    if (placeholder.length == 0) {
      out += text[i];
      continue;
    }
    const std::size_t index = placeholder.position == 0 ? next++ : placeholder.position - 1;
    if (index < values.size()) out += *(values.begin() + index);
    i += placeholder.length;
  }
  return out;
}

}  // namespace corvella
