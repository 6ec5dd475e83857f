// SPDX-License-Identifier: MIT
#include "services/http/http_service.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <mutex>

#include "net/digest.h"
#include "net/http_status.h"
#include "net/text_decode.h"
#include "services/http/allow_list.h"

namespace corvella::services {

namespace {

// Requests in flight by the page's id, so that "http.cancel" can reach them; at quit all of them.
class InFlight {
 public:
  std::shared_ptr<std::atomic<bool>> add(const std::string& id) {
    std::lock_guard lock(mutex_);
    auto flag = std::make_shared<std::atomic<bool>>(closed_);
    flags_.emplace(id, flag);
    return flag;
  }
  void remove(const std::string& id, const std::shared_ptr<std::atomic<bool>>& flag) {
    std::lock_guard lock(mutex_);
    auto [first, last] = flags_.equal_range(id);
    for (auto it = first; it != last; ++it) {
      if (it->second == flag) {
        flags_.erase(it);
        return;
      }
    }
  }
  void cancel(const std::string& id) {
    if (id.empty()) return;  // a request without an id cannot be named
    std::lock_guard lock(mutex_);
    auto [first, last] = flags_.equal_range(id);
    for (auto it = first; it != last; ++it) it->second->store(true);
  }
  // Every request, and every one that comes later.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    for (auto& [id, flag] : flags_) flag->store(true);
  }

 private:
  std::mutex mutex_;
  std::multimap<std::string, std::shared_ptr<std::atomic<bool>>> flags_;
  bool closed_ = false;
};

// Room made at once for a body of a stated length up to this; a longer one grows as it comes.
constexpr std::size_t kMaxReserved = std::size_t{32} << 20;
// And beyond it, for the head of the reply that the body may become the end of.
constexpr std::size_t kReplyHeadRoom = std::size_t{16} << 10;

class CollectSink final : public net::ResponseSink {
 public:
  Status on_head(const net::ResponseHead& head) override {
    head_ = head;
    // A large listing would otherwise pass through every doubling of the buffer on its way in.
    if (const auto length = head.header("content-length")) {
      std::size_t bytes = 0;
      const auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), bytes);
      if (error == std::errc() && end == length->data() + length->size() && bytes <= kMaxReserved)
        body_.reserve(bytes + kReplyHeadRoom);
    }
    return {};
  }
  Status on_body(std::string_view chunk) override {
    body_.append(chunk);
    return {};
  }
  [[nodiscard]] const net::ResponseHead& head() const { return head_; }
  [[nodiscard]] const std::string& body() const { return body_; }
  [[nodiscard]] std::string& body() { return body_; }

 private:
  net::ResponseHead head_;
  std::string body_;
};

Result<std::vector<net::HttpHeader>> read_headers(const bridge::Args& args) {
  auto value = args.required_value("headers");
  std::vector<net::HttpHeader> headers;
  if (!value) return headers;  // none given
  if (!value->is_array()) return args.invalid("headers", "expected an array of [name, value] pairs");
  for (const auto& pair : *value) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      return args.invalid("headers", "expected an array of [name, value] pairs");
    }
    headers.push_back({pair[0].get<std::string>(), pair[1].get<std::string>()});
  }
  return headers;
}

// Headers that prove who the page is: sent only to the host the page addressed, never to another
// host a redirect leads to, even one on the list.
bool is_credential(std::string_view name) {
  constexpr std::array<std::string_view, 5> kCredentials{"authorization", "proxy-authorization", "cookie",
                                                         "x-sftpgo-api-key", "x-server-url"};
  return std::ranges::any_of(kCredentials, [name](std::string_view credential) {
    return name.size() == credential.size() && std::ranges::equal(name, credential, [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == b;
           });
  });
}

}  // namespace

std::function<void()> register_http_service(bridge::CommandRegistry& registry, net::HttpClientConfig config,
                                            std::span<const std::string_view> allow_list) {
  auto in_flight = std::make_shared<InFlight>();
  // The page polls the same few hosts every few seconds: its requests keep their connections.
  if (!config.pool) config.pool = net::ConnectionPool::create();
  registry.add(bridge::CommandRow{
      "http.fetch", bridge::RunsOn::worker_pool,
      [config, allow_list, in_flight](const bridge::Args& args) -> Result<bridge::Job> {
        auto url = args.required_string("url");
        if (!url) return fail(url.failure());
        auto method = args.optional_string("method");
        if (!method) return fail(method.failure());
        auto headers = read_headers(args);
        if (!headers) return fail(headers.failure());
        auto body = args.optional_string("body");
        if (!body) return fail(body.failure());
        auto id = args.optional_string("requestId");
        if (!id) return fail(id.failure());
        auto known_digest = args.optional_string("knownDigest");
        if (!known_digest) return fail(known_digest.failure());
        auto as_json = args.optional_bool("json");
        if (!as_json) return fail(as_json.failure());
        if (auto allowed = check_request_allowed(url.value(), allow_list); !allowed)
          return fail(allowed.failure());

        net::HttpRequest request;
        request.method = method.value().value_or("GET");
        request.url = url.value();
        for (auto& header : headers.value()) {
          (is_credential(header.name) ? request.credentials : request.headers).push_back(std::move(header));
        }
        request.body = std::move(body.value());
        request.may_redirect_to = [allow_list](const std::string& next) {
          return check_request_allowed(next, allow_list).ok();
        };
        const std::string request_id = id.value().value_or("");
        request.cancelled = in_flight->add(request_id);
        return bridge::Job([config, request = std::move(request), request_id, in_flight,
                            known = known_digest.value().value_or(""),
                            as_json = as_json.value().value_or(false)](const bridge::Reply& reply) {
          CollectSink sink;
          const auto failure = net::perform(config, request, sink);
          in_flight->remove(request_id, request.cancelled);
          if (failure) {
            // Told apart so that the page can wait for the network rather than blame the request.
            reply.error(failure->unanswered
                            ? Error{ErrorCode::network, failure->description, std::nullopt, true}
                            : plain_error(failure->description));
            return;
          }
          const auto& head = sink.head();
          bridge::Json response_headers = bridge::Json::array();
          for (const auto& header : head.headers) response_headers.push_back({header.name, header.value});
          const std::string_view reason = net::reason_phrase(head.status);
          // An answer the page already holds is not sent again: only its digest says so.
          std::string digest = net::sha256_hex(sink.body());
          const bool unchanged = !known.empty() && digest == known;
          bridge::Json answer{{"status", head.status},
                              {"statusText", reason.starts_with("<") ? std::string() : std::string(reason)},
                              {"url", head.url},
                              {"headers", std::move(response_headers)},
                              {"digest", std::move(digest)},
                              {"unchanged", unchanged}};
          if (unchanged) {
            answer["body"] = std::string();
            reply.ok(answer);
            return;
          }
          const std::string_view content_type = head.header("content-type").value_or("");
          // A body the page reads as JSON goes in as the value itself, so that the page parses it
          // once, with the reply, instead of a second time from an escaped string; only a body
          // that is one well-formed value may, else it comes as text as any other.
          if (as_json && net::reads_as_utf8(content_type)) {
            if (auto raw = bridge::RawJson::check(sink.body())) {
              reply.ok(answer, "json", std::move(*raw));
              return;
            }
          }
          answer["body"] = net::decode_body_text(sink.body(), content_type);
          reply.ok(answer);
        });
      }});
  registry.add_simple("http.cancel", [in_flight](const bridge::Args& args) -> Result<bridge::Json> {
    auto id = args.required_string("requestId");
    if (!id) return fail(id.failure());
    in_flight->cancel(id.value());
    return bridge::Json(nullptr);
  });
  return [in_flight] { in_flight->close(); };
}

}  // namespace corvella::services
