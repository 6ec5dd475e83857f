// SPDX-License-Identifier: MIT
// Downloads one large file through the program's own download path and through `curl -o`, from
// the same local HTTPS server in the same run, and prints both throughputs, their ratio and the
// peak memory of this process (which holds nothing but the download).
//
//   build/test/bench/download_bench [size in MiB, default 2048]

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "download/download.h"
#include "support/fault_server.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2048;
  const std::uint64_t size = mib * 1024 * 1024;
  corvella::testing::FaultServer server;
  const fs::path dir = fs::temp_directory_path() / "corvella-download-bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string query = "/web/api/sftpgo-user/files?path=%2Fbig&case=big&size=" + std::to_string(size);

  // The program's path: checks, one attempt, the ".part" file, fsync and rename.
  corvella::download::DownloadArgs args{
      (dir / "ours.bin").string(),    server.url("www.corvella.test", query),     "proxied",
      std::string("token"),           server.url("eu.storage.corvella.test", ""), std::nullopt,
      static_cast<std::int64_t>(size)};
  auto checked = corvella::download::check_download(args, "corvella.test");
  if (!checked) {
    std::fprintf(stderr, "%s\n", checked.error().c_str());
    return 1;
  }
  auto start = Clock::now();
  const auto result = corvella::download::run_attempt(*checked, server.client_config(), "corvella.test");
  const double ours = std::chrono::duration<double>(Clock::now() - start).count();
  if (!result) {
    std::fprintf(stderr, "download failed: %s\n", result.error().c_str());
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;

  // curl, from the same server, to the same disk.
  const fs::path ca = dir / "ca.pem";
  std::ofstream(ca) << server.ca_pem();
  const std::string command = "curl -sS --fail -o " + (dir / "curl.bin").string() + " --cacert " +
                              ca.string() + " --resolve www.corvella.test:" + std::to_string(server.port()) +
                              ":127.0.0.1 '" + server.url("www.corvella.test", query) + "'";
  start = Clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "curl failed\n");
    return 1;
  }
  const double theirs = std::chrono::duration<double>(Clock::now() - start).count();

  const double mb = static_cast<double>(size) / (1024.0 * 1024.0);
  std::printf("file: %.0f MiB\n", mb);
  std::printf("download_remote_file: %.2f s, %.1f MiB/s, peak memory of the process %.1f MiB\n", ours,
              mb / ours, peak_mib);
  std::printf("curl -o:              %.2f s, %.1f MiB/s\n", theirs, mb / theirs);
  std::printf("throughput ratio (ours / curl): %.3f\n", theirs / ours);
  fs::remove_all(dir);
  return 0;
}
