// SPDX-License-Identifier: MIT
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "net/http_client.h"

namespace corvella::testing {

// The misbehaving HTTPS server of fault_server.mjs, on a random loopback port, with a throw-away
// CA. Fake host names (corvella.test and its subdomains, other.example) resolve to it.
class FaultServer {
 public:
  FaultServer() {
    dir_ = std::filesystem::temp_directory_path() / ("corvella-faults-" + std::to_string(::getpid()));
    const std::string certs = std::string(CORVELLA_TEST_SUPPORT) + "/make_test_certs.sh " + dir_.string();
    if (std::system(certs.c_str()) != 0) throw std::runtime_error("cannot make the test certificates");
    ca_pem_ = read(dir_ / "ca.pem");

    int to_child[2];
    int from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(to_child[0], 0);
      ::dup2(from_child[1], 1);
      ::close(to_child[1]);
      ::close(from_child[0]);
      const std::string script = std::string(CORVELLA_TEST_SUPPORT) + "/fault_server.mjs";
      const std::string cert = (dir_ / "server.pem").string();
      const std::string key = (dir_ / "server.key").string();
      ::execlp("node", "node", script.c_str(), cert.c_str(), key.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    stdin_ = to_child[1];
    FILE* out = ::fdopen(from_child[0], "r");
    char line[64] = {};
    if (out == nullptr || std::fgets(line, sizeof line, out) == nullptr ||
        std::sscanf(line, "listening %d", &port_) != 1) {  // NOLINT(cert-err34-c)
      throw std::runtime_error("the fault server did not start");
    }
    std::fclose(out);
  }

  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;
  FaultServer(FaultServer&&) = delete;
  FaultServer& operator=(FaultServer&&) = delete;

  ~FaultServer() {
    ::close(stdin_);  // the server ends when its input does
    int status = 0;
    ::waitpid(pid_, &status, 0);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] const std::string& ca_pem() const { return ca_pem_; }

  [[nodiscard]] std::string url(const std::string& host, const std::string& path_and_query) const {
    return "https://" + host + ":" + std::to_string(port_) + path_and_query;
  }

  // Trusts only the test CA and sends every fake host to the server.
  [[nodiscard]] net::HttpClientConfig client_config() const {
    net::HttpClientConfig config;
    config.trusted_roots_pem = ca_pem_;
    for (const char* host :
         {"corvella.test", "www.corvella.test", "eu.storage.corvella.test", "other.example"}) {
      config.resolve.push_back(std::string(host) + ":" + std::to_string(port_) + ":127.0.0.1");
    }
    return config;
  }

  // Every request the server has seen, oldest first: {host, path, headers}.
  [[nodiscard]] nlohmann::json requests() const { return nlohmann::json::parse(get("/__log")); }

  // Lets a response of case "hold" with this id finish.
  void release(const std::string& id) const { (void)get("/__release?id=" + id); }

  // Per key of the "ranged" case: {requests, bytes} of body sent.
  [[nodiscard]] nlohmann::json served() const { return nlohmann::json::parse(get("/__served")); }

  // The bytes of a "ranged" file, or of its changed version.
  [[nodiscard]] static std::string pattern(std::uint64_t size, bool changed = false) {
    std::string bytes(size, '\0');
    for (std::uint64_t i = 0; i < size; ++i) {
      bytes[i] = static_cast<char>(((i * 7 + i / 251) & 0xff) ^ (changed ? 0x5a : 0));
    }
    return bytes;
  }

 private:
  [[nodiscard]] std::string get(const std::string& path) const {
    struct Collect final : net::ResponseSink {
      std::string body;
      Status on_head(const net::ResponseHead&) override { return {}; }
      Status on_body(std::string_view chunk) override {
        body.append(chunk);
        return {};
      }
    } sink;
    net::HttpRequest request;
    request.url = url("corvella.test", path);
    if (net::perform(client_config(), request, sink)) throw std::runtime_error("cannot reach the server");
    return sink.body;
  }

  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path dir_;
  std::string ca_pem_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

}  // namespace corvella::testing
