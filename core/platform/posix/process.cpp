// SPDX-License-Identifier: MIT
#include "platform/posix/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/posix/files.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace corvella::platform {

std::string system_error_text(int code) {
  // strerror_r is the thread-safe form; GNU's variant may return a static text instead of filling buf.
  std::array<char, 256> buffer{};
  const char* text = strerror_r(code, buffer.data(), buffer.size());
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

namespace {
// Starts `program` from the search path with inherited streams and environment; answers its pid.
Result<pid_t> spawn(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.push_back(program);
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (auto& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  // The sound player and the browser work for the user: they start with the user's umask, not the
  // program's private one. Files the program makes meanwhile set their modes themselves.
  const auto user = user_umask();
  const mode_t own = user ? ::umask(static_cast<mode_t>(*user)) : 0;
  const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (user) ::umask(own);
  if (error != 0) return fail_text(system_error_text(error));
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}
}  // namespace

Result<int> run_process_and_wait(const std::string& program, const std::vector<std::string>& args) {
  auto pid = spawn(program, args);
  if (!pid) return fail(pid.failure());
  return wait_for(pid.value());
}

Status spawn_detached(const std::string& program, const std::vector<std::string>& args) {
  auto pid = spawn(program, args);
  if (!pid) return fail(pid.failure());
  // Collect the child when it ends, so no zombie lingers for the life of the program.
  std::thread([pid = pid.value()] { (void)wait_for(pid); }).detach();
  return {};
}

std::string current_executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

}  // namespace corvella::platform
