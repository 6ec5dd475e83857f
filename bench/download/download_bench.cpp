// SPDX-License-Identifier: MIT
// A large download through the program's own download path against `curl -o`, and against
// `curl -o` followed by an fsync of the file (what the program guarantees: the data is on disk
// before the file appears). The same local HTTPS server serves all three; the order rotates each
// round, every file is checked byte for byte, and the medians are compared. Also prints the CPU
// time of each, the peak memory of this process (which holds nothing but the download) and the
// machine's load, since a busy machine moves wall times.
//
//   cmake --preset bench && cmake --build --preset bench --target download_bench
//   build/bench/bench/download_bench [size in MiB, default 1024] [rounds, default and least 8]

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "download/download.h"
#include "download/download_command.h"
#include "support/fault_server.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Cpu {
  double self = 0;
  double children = 0;
};

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

Cpu cpu_now() {
  rusage self{};
  rusage children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  return {seconds(self.ru_utime) + seconds(self.ru_stime),
          seconds(children.ru_utime) + seconds(children.ru_stime)};
}

// Busy and total jiffies of the whole machine.
std::pair<double, double> machine_ticks() {
  std::ifstream stat("/proc/stat");
  std::string cpu;
  stat >> cpu;
  std::vector<double> fields;
  double value = 0;
  while (fields.size() < 8 && stat >> value) fields.push_back(value);
  double total = 0;
  for (double f : fields) total += f;
  return {total - fields.at(3) - fields.at(4), total};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The server sends `size` bytes of 'x'; anything else is a broken download.
bool verified(const fs::path& file, std::uint64_t size) {
  std::error_code error;
  if (fs::file_size(file, error) != size || error) return false;
  std::ifstream in(file, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  std::uint64_t seen = 0;
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    if (std::any_of(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got),
                    [](char c) { return c != 'x'; }))
      return false;
    seen += got;
  }
  return seen == size;
}

struct Run {
  double wall = 0;
  double cpu = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  // One round moves with the load by more than the difference being measured: a median of fewer
  // than eight has told two opposite stories on the same build.
  constexpr int kLeastRounds = 8;
  const int rounds = std::max(kLeastRounds, argc > 2 ? std::atoi(argv[2]) : kLeastRounds);
  const std::uint64_t size = mib * 1024 * 1024;
  corvella::testing::FaultServer server;
  const fs::path dir = fs::temp_directory_path() / "corvella-download-bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string query = "/web/api/sftpgo-user/files?path=%2Fbig&case=big&size=" + std::to_string(size);
  const fs::path ca = dir / "ca.pem";
  std::ofstream(ca) << server.ca_pem();

  // The program's path: checks, attempts, the temporary file, fsync, rename and the folder's fsync,
  // reading the connection in the program's own pieces.
  auto config = server.client_config();
  config.receive_buffer = corvella::download::kTransferReceiveBuffer;
  auto downloader = std::make_shared<corvella::download::Downloader>(
      std::move(config), "corvella.test", [](std::chrono::milliseconds delay, std::function<void()> task) {
        std::thread([delay, task = std::move(task)] {
          std::this_thread::sleep_for(delay);
          task();
        }).detach();
      });
  const fs::path ours_file = dir / "ours.bin";
  const fs::path curl_file = dir / "curl.bin";
  auto ours = [&]() -> bool {
    corvella::download::DownloadArgs args{ours_file.string(),
                                          server.url("www.corvella.test", query),
                                          "proxied",
                                          std::string("token"),
                                          server.url("eu.storage.corvella.test", ""),
                                          std::nullopt,
                                          static_cast<std::int64_t>(size),
                                          dir.string()};
    std::promise<corvella::Status> done;
    auto result = done.get_future();
    downloader->start(std::move(args),
                      [&done](const corvella::Result<corvella::download::DownloadOutcome>& outcome) {
                        done.set_value(outcome.ok() ? corvella::Status{}
                                                    : corvella::Status(corvella::fail(outcome.failure())));
                      });
    const auto status = result.get();
    if (!status) std::fprintf(stderr, "download failed: %s\n", status.error().c_str());
    return status.ok();
  };
  const std::string curl_command = "curl -sS --fail -o " + curl_file.string() + " --cacert " + ca.string() +
                                   " --resolve www.corvella.test:" + std::to_string(server.port()) +
                                   ":127.0.0.1 '" + server.url("www.corvella.test", query) + "'";
  auto curl = [&](bool durable) -> bool {
    // coreutils' sync with a file name fsyncs that file.
    const std::string command = durable ? curl_command + " && sync " + curl_file.string() : curl_command;
    return std::system(command.c_str()) == 0;
  };

  const std::array<const char*, 3> names{"download_remote_file (fsync, rename)", "curl -o",
                                         "curl -o, then fsync"};
  std::array<std::vector<Run>, 3> runs;
  const auto [busy_before, total_before] = machine_ticks();
  for (int round = 0; round < rounds; ++round) {
    for (int step = 0; step < 3; ++step) {
      const int which = (round + step) % 3;
      fs::remove(ours_file);
      fs::remove(curl_file);
      ::sync();  // the previous run's writeback is not charged to this one
      const Cpu cpu_before = cpu_now();
      const auto start = Clock::now();
      const bool ok = which == 0 ? ours() : curl(which == 2);
      const double wall = std::chrono::duration<double>(Clock::now() - start).count();
      const Cpu cpu_after = cpu_now();
      if (!ok || !verified(which == 0 ? ours_file : curl_file, size)) {
        std::fprintf(stderr, "%s failed or wrote a wrong file\n", names[which]);
        return 1;
      }
      const double cpu =
          which == 0 ? cpu_after.self - cpu_before.self : cpu_after.children - cpu_before.children;
      runs[which].push_back({wall, cpu});
    }
  }
  const auto [busy_after, total_after] = machine_ticks();
  const auto cores = std::thread::hardware_concurrency();
  const double busy_cores = (busy_after - busy_before) / std::max(1.0, total_after - total_before) * cores;
  double load1 = 0;
  std::ifstream("/proc/loadavg") >> load1;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);

  const double mb = static_cast<double>(size) / (1024.0 * 1024.0);
  std::printf("file: %.0f MiB, %d rounds, order rotated each round, every file checked\n", mb, rounds);
  std::array<double, 3> medians{};
  for (int which = 0; which < 3; ++which) {
    std::vector<double> walls;
    std::vector<double> cpus;
    std::string list;
    for (const auto& run : runs[which]) {
      walls.push_back(run.wall);
      cpus.push_back(run.cpu);
      std::array<char, 16> text{};
      std::snprintf(text.data(), text.size(), " %.2f", run.wall);
      list += text.data();
    }
    medians[which] = median(walls);
    std::printf("%-38s median %.2f s (%.0f MiB/s), CPU %.2f s; runs:%s\n", names[which], medians[which],
                mb / medians[which], median(cpus), list.c_str());
  }
  // Each round's own ratio, so that a load that moves between rounds cancels out within each.
  auto round_ratio = [&runs, rounds](int peer) {
    std::vector<double> ratios;
    ratios.reserve(static_cast<std::size_t>(rounds));
    for (int round = 0; round < rounds; ++round)
      ratios.push_back(runs[peer][round].wall / runs[0][round].wall);
    return median(ratios);
  };
  std::printf("ratio against curl -o (median of the rounds' ratios):            %.3f\n", round_ratio(1));
  std::printf("ratio against curl -o then fsync (median of the rounds' ratios): %.3f\n", round_ratio(2));
  std::printf("ratio of the medians: %.3f against curl -o, %.3f against curl -o then fsync\n",
              medians[1] / medians[0], medians[2] / medians[0]);
  std::printf("peak memory of this process: %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::printf("machine load: %.2f of %u cores busy on average, 1-min load average %.2f\n", busy_cores, cores,
              load1);
  fs::remove_all(dir);
  return 0;
}
