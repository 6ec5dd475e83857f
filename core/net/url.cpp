// SPDX-License-Identifier: MIT
// The URL Standard's basic URL parser and the URL serialiser. The state machine reads UTF-8 bytes:
// every character it branches on is ASCII, and the percent-encode sets treat all bytes of a
// non-ASCII character alike, so bytes give the same result as code points.
#include "net/url.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "net/percent_encoding.h"

namespace corvella::net {
namespace {

// file has no default port, so port() never drops a file URL's port as a default.
struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> default_port;
};

// Matched exactly, so schemes must already be lower-case; the scheme states lower-case each letter
// they read.
constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

const SpecialScheme* find_special(std::string_view scheme) {
  for (const auto& special : kSpecialSchemes) {
    if (special.name == scheme) return &special;
  }
  return nullptr;
}

// The unsigned cast keeps bytes 0x80 and above out, even where char is signed.
bool is_c0_control_or_space(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}
bool is_tab_or_newline(char c) {
  return c == '\t' || c == '\n' || c == '\r';
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}
// "C:" counts only when it is the whole string or is followed by one of "/\?#". "C:x" does not
// count.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// path[0] of a list path kept serialised ("/C:/x" gives "C:").
std::string_view first_segment(std::string_view path) {
  if (path.empty()) return {};
  // With no second "/", find returns npos, and npos - 1 as the count runs to the end: "/C:" gives
  // "C:".
  return path.substr(1, path.find('/', 1) - 1);
}

bool is_single_dot_segment(std::string_view s) {
  // Percent-encoded dots match case-insensitively, so "%2E" counts as ".".
  return s == "." || ascii_iequals(s, "%2e");
}
bool is_double_dot_segment(std::string_view s) {
  return s == ".." || ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.") || ascii_iequals(s, "%2e%2e");
}

// The standard's input clean-up: leading and trailing C0 controls and spaces go, tabs and newlines
// go wherever they are, and ill-formed UTF-8 becomes U+FFFD as it would on the way into a browser.
// `storage` is only written when the input has to change.
std::string_view preprocess(std::string_view input, std::string& storage) {
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  // A copy is made only when a tab or newline is present. It is built from the already trimmed
  // view.
  if (std::any_of(input.begin(), input.end(), is_tab_or_newline)) {
    storage.reserve(input.size());
    for (const char c : input) {
      if (!is_tab_or_newline(c)) storage += c;
    }
    input = storage;
  }
  std::string repaired;
  // repair_utf8 reads `input`, which may be a view of `storage`. `storage` is replaced only after
  // the repair finishes, and the view is then re-pointed at the new contents.
  if (repair_utf8(input, repaired)) {
    storage = std::move(repaired);
    input = storage;
  }
  return input;
}

}  // namespace

// One object handles one parse: run() sends each position of input_ to the handler for state_, and
// the handlers build url_. input_ must outlive the parser.
class UrlParser {
 public:
  UrlParser(std::string_view input, const Url* base) : input_(input), base_(base) {}

  Result<Url> run();

 private:
  enum class State {
    kSchemeStart,
    kScheme,
    kNoScheme,
    kSpecialRelativeOrAuthority,
    kPathOrAuthority,
    kRelative,
    kRelativeSlash,
    kSpecialAuthoritySlashes,
    kSpecialAuthorityIgnoreSlashes,
    kAuthority,
    kHost,
    kPort,
    kFile,
    kFileSlash,
    kFileHost,
    kPathStart,
    kPath,
    kOpaquePath,
    kQuery,
    kFragment,
  };
  // c() returns this both past the end and at pointer_ -1.
  static constexpr int kEof = -1;

  // Each state handler returns an error text, or nothing to go on.
  using Step = std::optional<std::string>;

  // Bytes are read as unsigned, so non-ASCII bytes are 128 to 255 and can never equal kEof.
  [[nodiscard]] int c() const {
    return pointer_ >= 0 && static_cast<std::size_t>(pointer_) < input_.size()
               ? static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)])
               : kEof;
  }
  // The input after the current character, or empty at or past the end.
  [[nodiscard]] std::string_view remaining() const {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return next < input_.size() ? input_.substr(next) : std::string_view();
  }
  // The input from the current character on.
  [[nodiscard]] std::string_view rest() const {
    return c() == kEof ? std::string_view() : input_.substr(static_cast<std::size_t>(pointer_));
  }
  [[nodiscard]] bool special() const { return special_ != nullptr; }
  [[nodiscard]] bool at_special_backslash() const { return special() && c() == '\\'; }
  // "/", "?", "#", the end, or "\" for special schemes: where an authority or segment ends.
  [[nodiscard]] bool at_authority_end() const {
    return c() == kEof || c() == '/' || c() == '?' || c() == '#' || at_special_backslash();
  }

  // Every scheme assignment goes through here so that special_ always matches url_.scheme_.
  void set_scheme(std::string scheme) {
    url_.scheme_ = std::move(scheme);
    special_ = find_special(url_.scheme_);
  }
  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }
  void start_query() {
    url_.query_ = std::string();
    state_ = State::kQuery;
  }
  void start_fragment() {
    url_.fragment_ = std::string();
    state_ = State::kFragment;
  }
  // Drops the last "/segment": "/a/b" becomes "/a" and "/a" becomes "". For file "/C:", `last` is
  // 0 and the drive letter stays.
  void shorten_path() {
    std::string& path = url_.path_;
    if (path.empty()) return;
    const std::size_t last = path.rfind('/');
    // A lone drive letter of a file URL is the root and stays.
    const bool drive_root =
        url_.scheme_ == "file" && last == 0 && is_normalized_windows_drive_letter(first_segment(path));
    if (!drive_root) path.erase(last);
  }
  // A "/" goes before each segment, keeping path_ in its serialised-list form.
  void append_path_segment(std::string_view segment) {
    url_.path_ += '/';
    url_.path_ += segment;
  }

  Step scheme_start();
  Step scheme();
  Step no_scheme();
  Step relative();
  Step authority();
  Step host();
  Step port();
  Step file();
  Step file_slash();
  Step file_host();
  Step path_start();
  Step path();
  Step query();

  std::string_view input_;
  const Url* base_;
  Url url_;
  const SpecialScheme* special_ = nullptr;
  State state_ = State::kSchemeStart;
  // Signed, because handlers step it back to -1 so that run()'s ++ rereads position 0.
  std::ptrdiff_t pointer_ = 0;
  // Collects the scheme, the authority, the host, the port digits or a path segment, depending on
  // the state.
  std::string buffer_;
  bool at_sign_seen_ = false;
  // Set while between "[" and "]", so that an IPv6 literal's colons do not start the port.
  bool inside_brackets_ = false;
  // The first ":" in the userinfo switches later bytes from the username to the password.
  bool password_token_seen_ = false;
};

Result<Url> UrlParser::run() {
  // Each pass handles the character at pointer_. A handler that wants the same character read
  // again by its next state decrements pointer_ first.
  for (;; ++pointer_) {
    Step error;
    switch (state_) {
      case State::kSchemeStart:
        error = scheme_start();
        break;
      case State::kScheme:
        error = scheme();
        break;
      case State::kNoScheme:
        error = no_scheme();
        break;
      case State::kSpecialRelativeOrAuthority:
        // After "//" the second slash is consumed and the authority follows. Otherwise this
        // character is read again in the relative state.
        if (c() == '/' && remaining().starts_with('/')) {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
          ++pointer_;
        } else {
          state_ = State::kRelative;
          --pointer_;
        }
        break;
      case State::kPathOrAuthority:
        // scheme() already consumed the first "/", so a second one means an authority.
        if (c() == '/') {
          state_ = State::kAuthority;
        } else {
          state_ = State::kPath;
          --pointer_;
        }
        break;
      case State::kRelative:
        error = relative();
        break;
      case State::kRelativeSlash:
        // Special schemes treat "\" like "/".
        if (special() && (c() == '/' || c() == '\\')) {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
        } else if (c() == '/') {
          state_ = State::kAuthority;
        } else {
          // A path-absolute reference such as "/x" keeps the base's authority.
          copy_authority_from_base();
          state_ = State::kPath;
          --pointer_;
        }
        break;
      case State::kSpecialAuthoritySlashes:
        state_ = State::kSpecialAuthorityIgnoreSlashes;
        // The slashes are optional for special schemes ("http:example.com"). Without "//" the
        // current character is read again while slashes are skipped.
        if (c() == '/' && remaining().starts_with('/')) {
          ++pointer_;
        } else {
          --pointer_;
        }
        break;
      case State::kSpecialAuthorityIgnoreSlashes:
        if (c() != '/' && c() != '\\') {
          state_ = State::kAuthority;
          --pointer_;
        }
        break;
      case State::kAuthority:
        error = authority();
        break;
      case State::kHost:
        error = host();
        break;
      case State::kPort:
        error = port();
        break;
      case State::kFile:
        error = file();
        break;
      case State::kFileSlash:
        error = file_slash();
        break;
      case State::kFileHost:
        error = file_host();
        break;
      case State::kPathStart:
        error = path_start();
        break;
      case State::kPath:
        error = path();
        break;
      case State::kOpaquePath:
        if (c() == '?') {
          start_query();
        } else if (c() == '#') {
          start_fragment();
        } else if (c() == ' ') {
          // A space right before the query or fragment is encoded, so that it survives a
          // serialisation that later drops what follows it.
          const char next = remaining().empty() ? '\0' : remaining().front();
          // Example: "a: b ?q" stores the path "a: b%20".
          url_.path_ += next == '?' || next == '#' ? "%20" : " ";
        } else if (c() != kEof) {
          percent_encode_append(url_.path_, input_.substr(static_cast<std::size_t>(pointer_), 1),
                                EncodeSet::kC0Control);
        }
        break;
      case State::kQuery:
        error = query();
        break;
      case State::kFragment:
        if (c() != kEof) {
          // The rest of the input is fragment: encode it in one go.
          percent_encode_append(*url_.fragment_, rest(), EncodeSet::kFragment);
          // Moving pointer_ to the end makes the end check below stop the loop before the
          // increment.
          pointer_ = static_cast<std::ptrdiff_t>(input_.size());
        }
        break;
    }
    if (error) return fail_text(std::move(*error));
    // The loop stops only after the end has been handed to a state once. The `pointer_ >= 0` test
    // is needed because c() also reports kEof at -1.
    if (c() == kEof && pointer_ >= 0) break;
  }
  return std::move(url_);
}

UrlParser::Step UrlParser::scheme_start() {
  // A scheme must begin with an ASCII letter. Anything else is read again as a reference without a
  // scheme.
  if (c() != kEof && is_ascii_alpha(static_cast<char>(c()))) {
    buffer_ += ascii_lower(static_cast<char>(c()));
    state_ = State::kScheme;
  } else {
    state_ = State::kNoScheme;
    --pointer_;
  }
  return std::nullopt;
}

UrlParser::Step UrlParser::scheme() {
  const int ch = c();
  if (ch != kEof && (is_ascii_alphanumeric(static_cast<char>(ch)) || ch == '+' || ch == '-' || ch == '.')) {
    buffer_ += ascii_lower(static_cast<char>(ch));
    return std::nullopt;
  }
  if (ch != ':') {
    // Not a scheme after all: read the input again as a relative reference.
    buffer_.clear();
    state_ = State::kNoScheme;
    // -1 rather than 0, because the loop's ++ brings the parse back to the first character.
    // Example: "a/b" stops at "/" and is read again from "a".
    pointer_ = -1;
    return std::nullopt;
  }
  set_scheme(std::move(buffer_));
  buffer_.clear();
  if (url_.scheme_ == "file") {
    state_ = State::kFile;
  } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
    state_ = State::kSpecialRelativeOrAuthority;
  } else if (special()) {
    state_ = State::kSpecialAuthoritySlashes;
  } else if (remaining().starts_with('/')) {
    state_ = State::kPathOrAuthority;
    // Consumes the "/", so that kPathOrAuthority looks at the character after it.
    ++pointer_;
  } else {
    // Example: "mailto:x" gets an opaque path.
    url_.opaque_path_ = true;
    state_ = State::kOpaquePath;
  }
  return std::nullopt;
}

UrlParser::Step UrlParser::no_scheme() {
  if (base_ == nullptr) return "relative URL without a base";
  if (base_->opaque_path_) {
    // Against an opaque base, only a fragment-only reference such as "#top" resolves.
    if (c() != '#') return "relative URL with an opaque base";
    set_scheme(base_->scheme_);
    url_.path_ = base_->path_;
    url_.opaque_path_ = true;
    url_.query_ = base_->query_;
    start_fragment();
    return std::nullopt;
  }
  state_ = base_->scheme_ == "file" ? State::kFile : State::kRelative;
  --pointer_;
  return std::nullopt;
}

UrlParser::Step UrlParser::relative() {
  set_scheme(base_->scheme_);
  if (c() == '/' || at_special_backslash()) {
    state_ = State::kRelativeSlash;
    return std::nullopt;
  }
  copy_authority_from_base();
  url_.path_ = base_->path_;
  url_.query_ = base_->query_;
  if (c() == '?') {
    start_query();
  } else if (c() == '#') {
    start_fragment();
  } else if (c() != kEof) {
    // A relative path drops the base's query and last segment. Example: base "/a/b?q" and input
    // "c" give "/a/c".
    url_.query_.reset();
    shorten_path();
    state_ = State::kPath;
    --pointer_;
  }
  return std::nullopt;
}

UrlParser::Step UrlParser::authority() {
  if (c() == '@') {
    // A later "@" means the earlier one belonged to the credentials, so it is put back encoded
    // ahead of this buffer. Example: "a@b@c" gives the username "a", an encoded "@" and "b", with
    // the host "c".
    if (at_sign_seen_) buffer_.insert(0, "%40");
    at_sign_seen_ = true;
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
      // Only the first ":" splits; later colons stay in the password.
      if (buffer_[i] == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      percent_encode_append(password_token_seen_ ? url_.password_ : url_.username_,
                            std::string_view(buffer_).substr(i, 1), EncodeSet::kUserinfo);
    }
    buffer_.clear();
  } else if (at_authority_end()) {
    if (at_sign_seen_ && buffer_.empty()) return "host missing";
    // Go back and read what came after the last "@" as the host.
    pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
    buffer_.clear();
    state_ = State::kHost;
  } else {
    buffer_ += static_cast<char>(c());
  }
  return std::nullopt;
}

UrlParser::Step UrlParser::host() {
  if (c() == ':' && !inside_brackets_) {
    if (buffer_.empty()) return "empty host";
    auto parsed = parse_host(buffer_, special());
    if (!parsed.ok()) return parsed.error();
    url_.host_ = std::move(parsed.value());
    buffer_.clear();
    state_ = State::kPort;
  } else if (at_authority_end()) {
    --pointer_;
    if (special() && buffer_.empty()) return "empty host";
    auto parsed = parse_host(buffer_, special());
    if (!parsed.ok()) return parsed.error();
    url_.host_ = std::move(parsed.value());
    buffer_.clear();
    state_ = State::kPathStart;
  } else {
    if (c() == '[') inside_brackets_ = true;
    if (c() == ']') inside_brackets_ = false;
    buffer_ += static_cast<char>(c());
  }
  return std::nullopt;
}

UrlParser::Step UrlParser::port() {
  if (c() != kEof && is_ascii_digit(static_cast<char>(c()))) {
    buffer_ += static_cast<char>(c());
    return std::nullopt;
  }
  if (!at_authority_end()) return "invalid port number";
  if (!buffer_.empty()) {
    // Leading zeros are allowed, so the digits are checked by value, not by count.
    std::uint32_t value = 0;
    // The value is checked after each digit, so it never exceeds 655359 before failing. "0080"
    // gives 80.
    for (const char digit : buffer_) {
      value = value * 10 + static_cast<std::uint32_t>(digit - '0');
      if (value > 65535) return "invalid port number";
    }
    const auto port = static_cast<std::uint16_t>(value);
    if (special_ != nullptr && special_->default_port == port) {
      url_.port_.reset();
    } else {
      url_.port_ = port;
    }
    buffer_.clear();
  }
  state_ = State::kPathStart;
  --pointer_;
  return std::nullopt;
}

UrlParser::Step UrlParser::file() {
  set_scheme("file");
  // An empty Host rather than nullopt, so that href() prints "//" even when there is no host.
  url_.host_ = Host{};
  if (c() == '/' || c() == '\\') {
    state_ = State::kFileSlash;
    return std::nullopt;
  }
  if (base_ != nullptr && base_->scheme_ == "file") {
    url_.host_ = base_->host_;
    url_.path_ = base_->path_;
    url_.query_ = base_->query_;
    if (c() == '?') {
      start_query();
    } else if (c() == '#') {
      start_fragment();
    } else if (c() != kEof) {
      url_.query_.reset();
      // A drive-letter reference such as "C:/x" replaces the base path instead of resolving
      // against it.
      if (starts_with_windows_drive_letter(rest())) {
        url_.path_.clear();
      } else {
        shorten_path();
      }
      state_ = State::kPath;
      --pointer_;
    }
    return std::nullopt;
  }
  state_ = State::kPath;
  --pointer_;
  return std::nullopt;
}

UrlParser::Step UrlParser::file_slash() {
  if (c() == '/' || c() == '\\') {
    state_ = State::kFileHost;
    return std::nullopt;
  }
  if (base_ != nullptr && base_->scheme_ == "file") {
    url_.host_ = base_->host_;
    if (!starts_with_windows_drive_letter(rest())) {
      // Stay on the base's drive.
      const std::string_view base_drive = first_segment(base_->path_);
      if (is_normalized_windows_drive_letter(base_drive)) append_path_segment(base_drive);
    }
  }
  state_ = State::kPath;
  --pointer_;
  return std::nullopt;
}

UrlParser::Step UrlParser::file_host() {
  if (c() != kEof && c() != '/' && c() != '\\' && c() != '?' && c() != '#') {
    buffer_ += static_cast<char>(c());
    return std::nullopt;
  }
  --pointer_;
  if (is_windows_drive_letter(buffer_)) {
    // "file://C:/" names a drive, not a host; the path state takes the buffer over as it is.
    state_ = State::kPath;
    return std::nullopt;
  }
  if (buffer_.empty()) {
    url_.host_ = Host{};
  } else {
    auto parsed = parse_host(buffer_, true);
    if (!parsed.ok()) return parsed.error();
    if (parsed->serialized == "localhost") parsed->serialized.clear();
    if (parsed->serialized.empty()) parsed->kind = HostKind::kEmpty;
    url_.host_ = std::move(parsed.value());
    buffer_.clear();
  }
  state_ = State::kPathStart;
  return std::nullopt;
}

UrlParser::Step UrlParser::path_start() {
  if (special()) {
    state_ = State::kPath;
    // For special schemes one leading "/" or "\" is consumed here, and kPath starts the first
    // segment.
    if (c() != '/' && c() != '\\') --pointer_;
  } else if (c() == '?') {
    start_query();
  } else if (c() == '#') {
    start_fragment();
  } else if (c() != kEof) {
    state_ = State::kPath;
    if (c() != '/') --pointer_;
  }
  return std::nullopt;
}

UrlParser::Step UrlParser::path() {
  const bool slash = c() == '/' || at_special_backslash();
  if (!slash && c() != kEof && c() != '?' && c() != '#') {
    // The segment is encoded one byte at a time as it is read.
    percent_encode_append(buffer_, input_.substr(static_cast<std::size_t>(pointer_), 1), EncodeSet::kPath);
    return std::nullopt;
  }
  // ".." removes a segment, and at the end of the path an empty segment follows: "/a/b/.." gives
  // "/a/".
  if (is_double_dot_segment(buffer_)) {
    shorten_path();
    if (!slash) append_path_segment("");
  } else if (is_single_dot_segment(buffer_)) {
    if (!slash) append_path_segment("");
  } else {
    // Only the first segment of a file path is normalised: "C|" becomes "C:".
    if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
    append_path_segment(buffer_);
  }
  buffer_.clear();
  if (c() == '?') start_query();
  if (c() == '#') start_fragment();
  return std::nullopt;
}

UrlParser::Step UrlParser::query() {
  // Everything up to "#" or the end is query; encode it in one go.
  const std::string_view text = rest();
  // Without "#", find gives npos and min takes the whole rest.
  const std::size_t end = std::min(text.find('#'), text.size());
  percent_encode_append(*url_.query_, text.substr(0, end),
                        special() ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
  // pointer_ lands on "#" or the end. The loop's ++ then steps past "#" into the fragment.
  pointer_ += static_cast<std::ptrdiff_t>(end);
  if (c() == '#') start_fragment();
  return std::nullopt;
}

Result<Url> parse_url(std::string_view input, const Url* base) {
  std::string storage;
  // `storage` lives until run() returns, so the view from preprocess stays valid for the whole
  // parse.
  return UrlParser(preprocess(input, storage), base).run();
}

bool Url::is_special() const {
  return find_special(scheme_) != nullptr;
}

std::string Url::href() const {
  std::string out = scheme_;
  out += ':';
  if (host_) {
    out += "//";
    if (has_credentials()) {
      out += username_;
      if (!password_.empty()) {
        out += ':';
        out += password_;
      }
      out += '@';
    }
    out += host();
  } else if (!opaque_path_ && path_.starts_with("//")) {
    // Without this, the empty first segment would read back as an authority.
    out += "/.";
  }
  out += path_;
  if (query_) {
    out += '?';
    out += *query_;
  }
  if (fragment_) {
    out += '#';
    out += *fragment_;
  }
  return out;
}

std::string Url::origin() const {
  if (scheme_ == "blob") {
    // A blob URL has the origin of the URL in its path, if that is an http(s) URL.
    auto inner = parse_url(path_);
    // Recursion only follows http and https inner URLs, whose origin() does not take this branch.
    if (inner.ok() && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (scheme_ == "file" || !is_special()) return "null";
  // host() includes a non-default port.
  return scheme_ + "://" + host();
}

std::string Url::host() const {
  if (!host_) return {};
  if (!port_) return host_->serialized;
  return host_->serialized + ':' + std::to_string(*port_);
}

std::string Url::search() const {
  // An empty query gives "", the same as no query, while href() still prints "?".
  return query_ && !query_->empty() ? '?' + *query_ : std::string();
}

std::string Url::hash() const {
  return fragment_ && !fragment_->empty() ? '#' + *fragment_ : std::string();
}

}  // namespace corvella::net
