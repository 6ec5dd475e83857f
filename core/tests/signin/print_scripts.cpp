// SPDX-License-Identifier: MIT
// Prints the sign-in window's scripts as one JSON object, for the test that runs them.
//   print_scripts <membership API origin>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "signin/scripts.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: print_scripts <membership API origin>\n");
    return 2;
  }
  nlohmann::json scripts = {{"bridge", corvella::signin::oauth_bridge_script(argv[1])},
                            {"reset", std::string(corvella::signin::sign_in_reset_script())},
                            {"probe", std::string(corvella::signin::payload_probe_script())}};
  std::puts(scripts.dump().c_str());
  return 0;
}
