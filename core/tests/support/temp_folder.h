// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace corvella::testing {

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder {
 public:
  // mkdtemp replaces the trailing six X's of the pattern in place, so it gets the string's own
  // buffer; on success that edited pattern becomes the folder's path.
  TempFolder() {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / "corvella-XXXXXX").string();
    // On failure path_ stays empty; EXPECT_FALSE only records the failure, so the test goes on,
    // and the destructor then removes nothing.
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    EXPECT_FALSE(path_.empty()) << "cannot create a temporary folder";
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  TempFolder(TempFolder&&) = delete;
  TempFolder& operator=(TempFolder&&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    // Passing an error_code means a folder that cannot be removed never throws out of the
    // destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

  [[nodiscard]] const std::string& path() const { return path_; }
  // Joins with a plain slash and does no checking, so a name holding slashes or ".." reaches
  // outside the folder.
  [[nodiscard]] std::string file(const std::string& name) const { return path_ + "/" + name; }

  void write(const std::string& name, const std::string& text) const {
    std::ofstream out(file(name), std::ios::binary);
    out << text;
  }
  [[nodiscard]] std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Sorted names in the folder, or in a folder inside it.
  [[nodiscard]] std::vector<std::string> names(const std::string& inside = "") const {
    std::vector<std::string> found;
    // An empty `inside` lists the folder itself; the directory_iterator overload without an
    // error_code throws if the folder is missing.
    for (const auto& entry : std::filesystem::directory_iterator(inside.empty() ? path_ : file(inside)))
      found.push_back(entry.path().filename());
    // directory_iterator gives no set order, so the names are sorted to let tests compare against
    // a fixed list.
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  std::string path_;
};

}  // namespace corvella::testing
