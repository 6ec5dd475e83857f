// SPDX-License-Identifier: MIT
#include "net/http_client.h"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include "net/percent_encoding.h"
#include "net/url.h"

namespace corvella::net {

namespace {

// Deleters for the libcurl handle and header lists, so they are freed on every return path of
// perform().
struct EasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyPtr = std::unique_ptr<CURL, EasyCleanup>;
using SlistPtr = std::unique_ptr<curl_slist, SlistFree>;

// Deletes a trust store; the cached stores below are released only when the process exits.
struct StoreFree {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreFree>;

// The roots, parsed once per process for each distinct set and then shared by reference with every
// connection: reading the whole public set again costs far more than the handshake itself.
X509_STORE* trust_store_for(std::string_view pem) {
  static std::mutex mutex;
  // The map is keyed by the full PEM text and never shrinks, so each pointer it hands out stays
  // valid for the life of the process.
  static std::map<std::string, StorePtr, std::less<>> stores;
  std::lock_guard lock(mutex);
  if (auto found = stores.find(pem); found != stores.end()) return found->second.get();
  StorePtr store(X509_STORE_new());
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                &BIO_free);
  // After a failed allocation nothing is cached, so the next call tries again; the caller then
  // falls back to a roots blob.
  if (!store || !bio) return nullptr;
  STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr);
  if (infos != nullptr) {
    for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
      const X509_INFO* info = sk_X509_INFO_value(infos, i);
      // Entries without a certificate (for example, a lone CRL) are skipped, as is any certificate
      // that fails to parse. Empty PEM text gives a store with no roots, and that store is cached.
      if (info->x509 != nullptr) X509_STORE_add_cert(store.get(), info->x509);
    }
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
  }
  // What libcurl sets on a store it loads itself.
  X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
  // The key is copied into an owned string because the view passed in may not outlive this call.
  return stores.emplace(std::string(pem), std::move(store)).first->second.get();
}

// `SSL_CTX_set1_cert_store` takes its own reference, so every connection shares the one cached
// store rather than building a copy.
CURLcode use_trust_store(CURL* /*easy*/, void* ssl_ctx, void* store) {
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), static_cast<X509_STORE*>(store));
  return CURLE_OK;
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Compares ASCII letters case-insensitively; the sizes are checked first, so `std::equal` always
// walks two ranges of the same length.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Blank text, or text made only of spaces, tabs and line ends, gives an empty view. "  42\r\n"
// gives "42".
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Used to refuse header names or values that would split into further header lines.
bool has_line_break(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// 300, 304 and 305 are not followed; they reach the sink as ordinary responses.
bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Builds "K for url (U): D", leaving out the url part when U is empty and the detail part when D
// is empty.
std::string describe(std::string_view kind, std::string_view url, std::string_view detail) {
  std::string text(kind);
  if (!url.empty()) text.append(" for url (").append(url).append(")");
  if (!detail.empty()) text.append(": ").append(detail);
  return text;
}

// Plain words without numbers: the page recognises failures by phrases and by three-digit
// status codes, so a port or a byte count in here could be taken for a status.
std::string_view curl_detail(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return "operation timed out";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "could not resolve host";
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "could not resolve proxy";
    case CURLE_COULDNT_CONNECT:
      return "could not connect";
    case CURLE_SSL_CONNECT_ERROR:
      return "TLS handshake failed";
    case CURLE_PEER_FAILED_VERIFICATION:
      return "server certificate not trusted";
    case CURLE_RECV_ERROR:
      return "connection reset while receiving";
    case CURLE_SEND_ERROR:
      return "connection reset while sending";
    case CURLE_PARTIAL_FILE:
      return "connection closed before the whole body arrived";
    case CURLE_GOT_NOTHING:
      return "connection closed without a response";
    case CURLE_WEIRD_SERVER_REPLY:
      return "malformed response from the server";
    default:
      return curl_easy_strerror(code);
  }
}

// Codes where no usable answer came back. Failures with these codes are marked silent; a
// certificate rejection or a malformed reply is not.
bool unanswered(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
      return true;
    default:
      return false;
  }
}

// The one size that every value of every Content-Length line names, or nothing when a value is
// not plain digits, exceeds what libcurl can hold, or differs from another. libcurl itself either
// agrees, rejects the response, or (beyond 63 bits) reads to the end of the connection, which is
// exactly the case that must not pass for complete.
std::optional<std::uint64_t> read_content_length(const std::vector<std::string>& values) {
  // Accepts values up to the largest signed 64-bit number. No Content-Length lines at all also
  // gives nothing.
  constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::optional<std::uint64_t> length;
  for (const auto& value : values) {
    std::size_t start = 0;
    // The `<=` lets the last piece after the final comma, or a whole value without commas, be
    // read; `start` then passes the size and the loop ends.
    while (start <= value.size()) {
      const std::size_t end = std::min(value.find(',', start), value.size());
      const std::string_view piece = trim(std::string_view(value).substr(start, end - start));
      start = end + 1;
      // An empty piece, as in "5," or an empty value, makes the whole length unusable.
      if (piece.empty()) return std::nullopt;
      std::uint64_t number = 0;
      for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Refuses the digit when `number * 10 + digit` would exceed kLimit, checked without
        // overflowing.
        if (number > (kLimit - digit) / 10) return std::nullopt;
        number = number * 10 + digit;
      }
      // ["5, 5"] gives 5, while ["5", "6"] gives nothing because the two values disagree.
      if (length && *length != number) return std::nullopt;
      length = number;
    }
  }
  return length;
}

// State for one attempt, shared by the header, body and progress callbacks through their user
// pointer; each redirect round starts with a new one.
struct Transfer {
  ResponseSink* sink = nullptr;
  // Progress watch: the transfer fails when no byte has moved for the stall time.
  std::chrono::steady_clock::duration stall_timeout{};
  std::chrono::steady_clock::time_point last_progress = std::chrono::steady_clock::now();
  // Starts at -1 so the first progress call always counts as movement and restarts the stall
  // clock.
  curl_off_t last_bytes = -1;
  bool stalled = false;
  const std::atomic<bool>* cancelled = nullptr;
  ResponseHead head;
  bool head_delivered = false;
  std::optional<std::string> sink_error;

  // A redirect status without a Location header is treated as a final response and goes to the
  // sink.
  [[nodiscard]] bool is_redirect() const {
    return is_redirect_status(head.status) && head.header("location");
  }

  std::vector<std::string> length_values;
  bool length_refused = false;
  bool expects_body = true;

  // All values seen so far are re-read each time, so a later contradicting line turns a good
  // length into an unusable one, recorded as joined text such as "5, 6".
  void note_length(std::string value) {
    length_values.push_back(std::move(value));
    head.content_length = read_content_length(length_values);
    if (head.content_length) {
      head.unusable_content_length.reset();
    } else {
      std::string joined;
      for (const auto& text : length_values) joined += (joined.empty() ? "" : ", ") + text;
      head.unusable_content_length = joined;
    }
  }

  // Marked delivered before calling the sink, so each attempt delivers its head at most once, even
  // when delivery fails.
  bool deliver_head() {
    head_delivered = true;
    if (auto accepted = sink->on_head(head); !accepted) {
      sink_error = accepted.error();
      return false;
    }
    // The sink sees the head before the refusal. Responses that carry no body (HEAD, 204, 304)
    // pass even with an unusable length.
    if (head.unusable_content_length && expects_body && head.status != 204 && head.status != 304) {
      length_refused = true;
      return false;
    }
    return true;
  }
};

// Returning the full line length tells libcurl to go on; any other count makes it abort the
// transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new response begins (after a 100 Continue, or the first one): forget the last one's.
    transfer.head.headers.clear();
    transfer.head.content_length.reset();
    transfer.head.unusable_content_length.reset();
    transfer.length_values.clear();
    const auto space = line.find(' ');
    // Reads the digits after the first space: "HTTP/1.1 200 OK" gives 200 and "HTTP/2 404" gives
    // 404, while a line without digits there gives 0.
    transfer.head.status = 0;
    if (space != std::string_view::npos) {
      for (std::size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        transfer.head.status = transfer.head.status * 10 + (line[i] - '0');
      }
    }
    return line.size();
  }
  const auto colon = line.find(':');
  // Lines without a colon, such as the blank line ending the head, are accepted and ignored.
  if (colon == std::string_view::npos) return line.size();
  HttpHeader header{std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))};
  if (equals_ignoring_case(header.name, "content-length")) transfer.note_length(header.value);
  transfer.head.headers.push_back(std::move(header));
  return line.size();
}

// Returning 0 makes libcurl stop with a write error; perform() then reports the sink's error or
// the length refusal recorded here.
size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (transfer.is_redirect()) return length;  // a redirect's own body is of no interest
  // The head goes to the sink with the first body chunk; for a response with no body, it is
  // delivered after the transfer ends.
  if (!transfer.head_delivered && !transfer.deliver_head()) return 0;
  if (auto accepted = transfer.sink->on_body(std::string_view(data, length)); !accepted) {
    transfer.sink_error = accepted.error();
    return 0;
  }
  return length;
}

// A non-zero return aborts the transfer. Cancellation is checked first, so it is seen even while
// bytes are still moving.
int on_progress(void* user, curl_off_t download_total, curl_off_t download_now, curl_off_t upload_total,
                curl_off_t upload_now) {
  (void)download_total;
  (void)upload_total;
  auto& transfer = *static_cast<Transfer*>(user);
  if (transfer.cancelled != nullptr && transfer.cancelled->load()) return 1;
  const auto now = std::chrono::steady_clock::now();
  const curl_off_t bytes = download_now + upload_now;
  if (bytes != transfer.last_bytes) {
    transfer.last_bytes = bytes;
    transfer.last_progress = now;
    return 0;
  }
  // Fails only when the byte count stayed the same for the whole stall time; a zero stall time
  // aborts at the first call that sees no new bytes.
  if (now - transfer.last_progress < transfer.stall_timeout) return 0;
  transfer.stalled = true;
  return 1;  // abort
}

// Credentials go only to this host, and only over https.
std::optional<std::string> credential_host(const Url& url) {
  // A plain http first address gives nothing, so its request never carries credentials on any hop.
  if (url.scheme() != "https") return std::nullopt;
  return url.hostname();
}

struct UrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrlPtr = std::unique_ptr<CURLU, UrlCleanup>;

// "[::1]" becomes "::1", so IPv6 hosts compare equal whether or not each side keeps the brackets.
std::string_view without_brackets(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

// libcurl gets the address as our parser serialised it, never as a peer wrote it, and only when
// its own reading of that text names the same host and port: the host that was judged is the host
// that is contacted.
Result<CurlUrlPtr> to_curl_url(const Url& url) {
  CurlUrlPtr handle(curl_url());
  if (!handle) return fail_text("cannot create a client");
  const std::string text = url.href();
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
    return fail_text("unusable address");
  char* host = nullptr;
  char* port = nullptr;
  // Without a port in the text libcurl reports none, so `url.port()` must then be empty for the
  // two readings to match.
  const bool host_read = curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
  const bool has_port = curl_url_get(handle.get(), CURLUPART_PORT, &port, 0) == CURLUE_OK;
  const bool same = host_read && without_brackets(host) == without_brackets(url.hostname()) &&
                    (has_port ? std::string_view(port) : std::string_view()) == url.port();
  // Both strings are freed before the decision, including when reading them failed.
  curl_free(host);
  curl_free(port);
  if (!same) return fail_text("unusable address");
  return handle;
}

}  // namespace

// Names are matched case-insensitively and the first match wins; later duplicates are never
// returned.
std::optional<std::string_view> ResponseHead::header(std::string_view name) const {
  for (const auto& header : headers) {
    if (equals_ignoring_case(header.name, name)) return header.value;
  }
  return std::nullopt;
}

// Follows redirects itself, one attempt per loop round. It returns nothing on success and a
// classified failure otherwise; the sink hears only the final response.
std::optional<HttpFailure> perform(const HttpClientConfig& config, const HttpRequest& request,
                                   ResponseSink& sink) {
  using Kind = HttpFailure::Kind;
  init_curl_once();

  // Checked before any network work, so a line break can never add header lines, whether in
  // ordinary headers or in credentials.
  for (const auto& header : request.headers) {
    if (has_line_break(header.name) || has_line_break(header.value)) {
      return HttpFailure{Kind::builder, describe("builder error", request.url, "invalid header value")};
    }
  }
  for (const auto& header : request.credentials) {
    if (has_line_break(header.name) || has_line_break(header.value)) {
      return HttpFailure{Kind::builder, describe("builder error", request.url, "invalid header value")};
    }
  }

  // May be null; the roots are then handed to libcurl as a blob further down.
  X509_STORE* store = trust_store_for(config.trusted_roots_pem);
  // Declared before the handle, so that they outlive every use libcurl makes of them.
  std::array<char, CURL_ERROR_SIZE> error_text{};
  CurlUrlPtr target;
  EasyPtr easy(curl_easy_init());
  if (!easy)
    return HttpFailure{Kind::builder, describe("builder error", request.url, "cannot create a client")};

  auto first = parse_url(request.url);
  if (!first) return HttpFailure{Kind::builder, describe("builder error", request.url, "invalid address")};
  // The approved host is fixed by the first address, so credentials follow a redirect only to that
  // same host over https.
  const auto approved_host = credential_host(*first);
  SlistPtr resolve;
  // Built once and reused every round. The release/reset pair lets `curl_slist_append` return the
  // head of the grown list.
  for (const auto& entry : config.resolve) resolve.reset(curl_slist_append(resolve.release(), entry.c_str()));

  Url current = std::move(first.value());
  std::string url = current.href();
  std::string method = request.method;
  std::optional<std::string> body = request.body;
  // `redirects` counts the hops already followed. With max_redirects 3, the fourth redirect
  // response is refused, since 3 + 1 > 3.
  for (int redirects = 0;; ++redirects) {
    Transfer transfer;
    transfer.sink = &sink;
    transfer.stall_timeout = config.stall_timeout;
    transfer.cancelled = request.cancelled.get();
    // With HEAD no body is expected, so an unusable Content-Length is not refused in deliver_head.
    transfer.expects_body = method != "HEAD";
    transfer.head.url = url;

    SlistPtr headers;
    const auto add = [&headers](const HttpHeader& header) {
      // "Name;" is curl's way to send a header whose value is empty.
      const std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
      headers.reset(curl_slist_append(headers.release(), line.c_str()));
    };
    for (const auto& header : request.headers) add(header);
    // Compares the two optionals, so a hop over http (nothing) never matches the approved host.
    if (approved_host && credential_host(current) == approved_host) {
      for (const auto& header : request.credentials) add(header);
    }

    CURL* handle = easy.get();
    // The reset clears every option from the previous round, which is why all of them are set
    // again below.
    curl_easy_reset(handle);
    curl_blob roots{
        const_cast<char*>(config.trusted_roots_pem.data()),  // NOLINT(cppcoreguidelines-pro-type-const-cast)
        config.trusted_roots_pem.size(), CURL_BLOB_NOCOPY};
    auto made = to_curl_url(current);
    if (!made) return HttpFailure{Kind::builder, describe("builder error", url, made.error())};
    // The previous round's URL handle is freed only here, after the reset has detached it from the
    // easy handle.
    target = std::move(made.value());
    curl_easy_setopt(handle, CURLOPT_CURLU, target.get());
    // Cleared so the "Invalid Content-Length" check after the transfer reads only this round's
    // text.
    error_text.fill('\0');
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Redirects stay with the loop below, so each hop's address, credentials and permission are
    // checked before it is contacted.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config.connect_timeout.count()));
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // Clearing the default bundle file and directory leaves only the configured roots as trust
    // anchors.
    curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    // If the TLS backend rejects the context callback, or no store could be built, libcurl parses
    // the PEM blob itself.
    if (store == nullptr ||
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &use_trust_store) != CURLE_OK) {
      curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &roots);
    } else {
      curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, store);
    }
    if (config.pool) {
      curl_easy_setopt(handle, CURLOPT_SHARE, config.pool->share_handle());
    } else {
      // Without a pool, each connection is closed after its request rather than kept.
      curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    if (resolve) curl_easy_setopt(handle, CURLOPT_RESOLVE, resolve.get());
    // Zero keeps libcurl's default receive buffer size.
    if (config.receive_buffer > 0) {
      curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, static_cast<long>(config.receive_buffer));
    }
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_write);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text.data());
    // GET needs no option, HEAD becomes a no-body request, and any other method is sent as a
    // custom request string.
    if (method == "HEAD") {
      curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (method != "GET") {
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (body && method != "GET" && method != "HEAD") {
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
      // libcurl reads the body from `body` without copying it; `body` lives until perform()
      // returns.
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body->data());
    }

    CURLcode code = curl_easy_perform(handle);
    // This handles the case where libcurl rejected a Content-Length line itself before the header
    // callback saw it, so `on_header` never recorded it.
    if (code == CURLE_WEIRD_SERVER_REPLY && !transfer.head_delivered &&
        std::string_view(error_text.data()).starts_with("Invalid Content-Length")) {
      // libcurl refused the line before our header callback saw it, so its text is unknown; the
      // sink still hears why.
      transfer.head.content_length.reset();
      // An empty string marks the length as unusable with unknown text, so the sink can still tell
      // the head apart from one with no length.
      transfer.head.unusable_content_length = std::string();
      if (!transfer.deliver_head() && transfer.sink_error)
        return HttpFailure{Kind::sink, *transfer.sink_error};
      return HttpFailure{Kind::body,
                         describe("error decoding response body", url, "unusable Content-Length")};
    }
    // The order of checks decides the kind: sink error, then length refusal, then cancellation,
    // then builder codes, then body or send failure.
    if (code != CURLE_OK) {
      if (transfer.sink_error) return HttpFailure{Kind::sink, *transfer.sink_error};
      if (transfer.length_refused)
        return HttpFailure{Kind::body,
                           describe("error decoding response body", url, "unusable Content-Length")};
      if (request.cancelled && request.cancelled->load())
        return HttpFailure{Kind::cancelled, "request cancelled"};
      // After a stall, libcurl's code only reports the callback abort, so the timeout text is used
      // instead.
      const std::string_view detail = transfer.stalled ? "operation timed out" : curl_detail(code);
      if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL ||
          code == CURLE_BAD_FUNCTION_ARGUMENT) {
        return HttpFailure{Kind::builder, describe("builder error", url, curl_detail(code))};
      }
      const bool silent = transfer.stalled || unanswered(code);
      // The failure counts as a body failure once the sink has seen a head, and as a send failure
      // otherwise.
      if (transfer.head_delivered)
        return HttpFailure{Kind::body, describe("error decoding response body", url, detail), silent};
      return HttpFailure{Kind::send, describe("error sending request", url, detail), silent};
    }

    if (transfer.is_redirect()) {
      if (redirects + 1 > config.max_redirects) {
        return HttpFailure{Kind::redirect, describe("error following redirect", url, "too many redirects")};
      }
      const auto refuse = [&url](std::string_view why) {
        return HttpFailure{Kind::redirect, describe("error following redirect", url, why)};
      };
      // The Location value is resolved against the current address, so relative locations work.
      auto next = parse_url(*transfer.head.header("location"), &current);
      if (!next) return refuse("unusable location");
      if (next->scheme() != "https" && next->scheme() != "http") return refuse("unusable location");
      // A user name in the address would become an Authorization header of libcurl's own making.
      if (next->has_credentials()) return refuse("redirect to an address with credentials");
      const std::string next_url = next->href();
      // The check sees the serialised next address; without a check, any http or https location is
      // allowed.
      if (request.may_redirect_to && !request.may_redirect_to(next_url)) {
        return refuse("redirect to an address that is not allowed");
      }
      // The next address is adopted only after every check has passed, so a refusal still reports
      // the current url.
      current = std::move(next.value());
      url = next_url;
      // What browsers do: 303 always, 301 and 302 after a POST, turn into a GET without a body.
      if ((transfer.head.status == 303 && method != "HEAD") ||
          ((transfer.head.status == 301 || transfer.head.status == 302) && method == "POST")) {
        method = "GET";
        body.reset();
      }
      // The redirect's head and body never reach the sink; the next round starts with a new
      // Transfer.
      continue;
    }
    // For a response with no body, the head reaches the sink only here, and the length refusal
    // applies here too.
    if (!transfer.head_delivered && !transfer.deliver_head()) {
      if (transfer.sink_error) return HttpFailure{Kind::sink, *transfer.sink_error};
      return HttpFailure{Kind::body,
                         describe("error decoding response body", url, "unusable Content-Length")};
    }
    return std::nullopt;
  }
}

}  // namespace corvella::net
