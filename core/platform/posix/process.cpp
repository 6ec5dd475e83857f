// SPDX-License-Identifier: MIT
#include "platform/posix/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <cstring>

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace corvella::platform {

std::string system_error_text(int code) {
  // strerror_r is the thread-safe form; GNU's variant may return a static text instead of filling buf.
  std::array<char, 256> buffer{};
  const char* text = strerror_r(code, buffer.data(), buffer.size());
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

Result<int> run_process_and_wait(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.push_back(program);
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (auto& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawn_error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (spawn_error != 0) return fail(system_error_text(spawn_error));

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(system_error_text(errno));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

}  // namespace corvella::platform
