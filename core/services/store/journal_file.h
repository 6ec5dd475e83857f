// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace corvella::services {

// A file of one-line records that only ever grows at its end, so that one small change reaches the
// disk without rewriting what was there.

// Appends `line` and a newline and flushes them to the disk before answering; a new file's name is
// flushed into its folder too. A failed write is cut off again, so that the next record never
// lands after half of this one. Answers the file's size afterwards.
Result<std::uint64_t> append_journal_line(const std::string& path, std::string_view line);

// The complete lines of the file, in order; a last line without its newline was torn by a crash
// and is left out. No file reads as no lines.
Result<std::vector<std::string>> read_journal_lines(const std::string& path);

// Removes the file, with its name flushed out of the folder; no file is fine.
Status remove_journal(const std::string& path);

}  // namespace corvella::services
