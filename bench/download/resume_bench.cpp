// SPDX-License-Identifier: MIT
// Downloads one large file through the program's download path while the server breaks the
// connection three times on the way, and prints how many body bytes the server sent against the
// file's size: a download that continues where it broke off stays close to 1.0.
//
//   build/test/bench/resume_bench [size in MiB, default 2048]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "download/download.h"
#include "support/fault_server.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Compares the file with the server's pattern a block at a time.
bool matches_pattern(const fs::path& path, std::uint64_t size) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> block(1 << 20);
  std::uint64_t at = 0;
  while (at < size) {
    const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), size - at));
    if (!in.read(block.data(), want)) return false;
    for (std::streamsize i = 0; i < want; ++i, ++at) {
      if (block[static_cast<std::size_t>(i)] != static_cast<char>((at * 7 + at / 251) & 0xff)) return false;
    }
  }
  return in.peek() == std::char_traits<char>::eof();
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2048;
  const std::uint64_t size = mib * 1024 * 1024;
  corvella::testing::FaultServer server;
  const fs::path dir = fs::temp_directory_path() / "corvella-resume-bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Each of the first three answers breaks after 40 % of what it sends.
  const std::string query =
      "/web/api/sftpgo-user/files?path=%2Fbig&case=ranged&key=bench&resets=3&cut=40&size=" +
      std::to_string(size);

  corvella::download::DownloadArgs args{(dir / "big.bin").string(),
                                        server.url("www.corvella.test", query),
                                        "proxied",
                                        std::string("token"),
                                        server.url("eu.storage.corvella.test", ""),
                                        std::nullopt,
                                        static_cast<std::int64_t>(size),
                                        dir.string()};

  // The real pauses between attempts, on this thread.
  std::vector<std::pair<Clock::time_point, std::function<void()>>> tasks;
  auto downloader = std::make_shared<corvella::download::Downloader>(
      server.client_config(), "corvella.test",
      [&](std::chrono::milliseconds delay, std::function<void()> task) {
        tasks.emplace_back(Clock::now() + delay, std::move(task));
      });
  std::optional<std::string> failure;
  bool done = false;
  const auto start = Clock::now();
  downloader->start(args, [&](const corvella::Result<corvella::download::DownloadOutcome>& result) {
    done = true;
    if (!result.ok()) failure = result.error();
  });
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    std::this_thread::sleep_until(tasks[i].first);
    tasks[i].second();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!done || failure) {
    std::fprintf(stderr, "download failed: %s\n", failure.value_or("never finished").c_str());
    return 1;
  }
  const auto served = server.served()["bench"];
  const auto bytes = served["bytes"].get<std::uint64_t>();
  const bool right = matches_pattern(dir / "big.bin", size);
  std::printf("file: %.0f MiB, connection broken 3 times\n", static_cast<double>(size) / (1024.0 * 1024.0));
  std::printf("requests: %d, body bytes served: %llu, file size: %llu, ratio %.3f\n",
              served["requests"].get<int>(), static_cast<unsigned long long>(bytes),
              static_cast<unsigned long long>(size), static_cast<double>(bytes) / static_cast<double>(size));
  std::printf("time: %.2f s including 2.4 s of pauses between attempts; file byte for byte right: %s\n",
              seconds, right ? "yes" : "NO");
  fs::remove_all(dir);
  return right ? 0 : 1;
}
