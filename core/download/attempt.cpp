// SPDX-License-Identifier: MIT
#include "download/attempt.h"

#include "net/text_decode.h"

namespace corvella::download {

namespace {

std::tm local_time_now() {
  const std::time_t now = std::time(nullptr);
  std::tm out{};
  // localtime_r fills a struct owned by the caller, so attempts on different workers do not share
  // the buffer that std::localtime would use.
  localtime_r(&now, &out);
  return out;
}

net::HttpRequest request_for(const CheckedDownload& download, const AttemptHooks& hooks) {
  const DownloadArgs& args = download.args;
  net::HttpRequest request;
  request.url = download.url.href();
  request.cancelled = hooks.cancelled;
  // The checks made sure that the mode's credentials are there.
  if (download.mode == AuthMode::direct) {
    request.credentials.push_back({"X-SFTPGO-API-KEY", args.apiKey.value_or("")});
  } else {
    request.credentials.push_back({"Authorization", "Bearer " + args.accessToken.value_or("")});
    request.credentials.push_back({"X-Server-Url", args.serverUrl.value_or("")});
  }
  return request;
}

}  // namespace

// The local PartialBody starts empty, so this attempt never sends a Range header.
Status run_attempt(const CheckedDownload& download, const net::HttpClientConfig& http) {
  PartialBody partial;
  auto outcome = run_attempt(download, http, partial, AttemptHooks{});
  if (!outcome) return fail(outcome.failure());
  return {};
}

Result<DownloadOutcome> run_attempt(const CheckedDownload& download, const net::HttpClientConfig& http,
                                    PartialBody& partial, const AttemptHooks& hooks) {
  const DownloadArgs& args = download.args;
  const net::HttpRequest request = request_for(download, hooks);
  // A partial body that cannot be resumed is reset, so its byte count and validator are not
  // reused.
  if (!partial.resumable()) partial = PartialBody{};
  std::optional<std::uint64_t> expected;
  // An expected size of zero or less counts as unknown: -1 or 0 leaves `expected` empty, and no
  // size check is made.
  if (args.expectedSize && *args.expectedSize >= 1) expected = static_cast<std::uint64_t>(*args.expectedSize);

  // At most twice: asking for the rest, then, when the answer cannot continue the file, for all.
  for (;;) {
    const bool ask_rest = partial.resumable();
    net::HttpRequest sent = request;
    if (ask_rest) {
      // With 1048576 bytes kept, this sends "bytes=1048576-". If-Range carries the stored
      // validator, so a server whose file has changed sends the whole body instead of the rest.
      sent.headers.push_back({"Range", "bytes=" + std::to_string(partial.bytes) + "-"});
      sent.headers.push_back({"If-Range", partial.validator});
    }
    PartFileSink sink(args, partial, ask_rest, hooks.progress, expected);
    const auto failure = net::perform(http, sent, sink);
    // Starting over happens only after a range was asked for: either the sink saw the server not
    // continue the file, or the server answered 416.
    const bool start_over = ask_rest && (sink.refused_rest() || (!failure && sink.head().status == 416));
    if (start_over) {
      sink.discard();
      continue;
    }
    if (failure) {
      // A broken body may be continued by the next attempt; anything else leaves nothing behind.
      if (failure->kind == net::HttpFailure::Kind::body) {
        sink.keep_or_discard();
      } else {
        sink.discard();
      }
      return fail(transfer_error(*failure, sink.head().status, sink.refusal()));
    }

    const net::ResponseHead& head = sink.head();
    if (!sink.succeeded()) {
      const std::string text =
          net::decode_body_text(sink.error_body(), head.header("content-type").value_or(""));
      return fail(status_error(head.status, text));
    }

    const std::uint64_t received = sink.received();
    const auto size_failure = [&](Error error) -> Result<DownloadOutcome> {
      sink.discard();
      return fail(std::move(error));
    };
    // When resuming, the length to check is the length of the range; otherwise it is
    // Content-Length.
    const auto announced = sink.range_length() ? sink.range_length() : head.content_length;
    // A length of 0 is checked only for ranged answers, so a plain Content-Length of 0 falls
    // through to the empty check below. The comparison uses received_now, the bytes of this pass
    // alone, not the resumed total.
    if (announced && (*announced != 0 || sink.range_length()) && *announced != sink.received_now()) {
      // A body that ended early may still be continued by the next attempt.
      sink.keep_or_discard();
      // The message gives the full size of the file: the partial total when resuming, otherwise
      // the announced length.
      return fail(short_body_error(received, sink.resumed() ? partial.total : *announced));
    }
    if (expected && *expected != received) return size_failure(size_mismatch_error(received, *expected));
    if (received == 0) return size_failure(empty_error());

    // The hook lets the caller choose the time that finish is given; without it, the local wall
    // time is used.
    auto finished = sink.finish(hooks.local_now ? hooks.local_now() : local_time_now());
    if (!finished) return size_failure(finished.failure());
    // The partial body is cleared only on success, so a finished file is never offered for
    // resuming.
    partial = PartialBody{};
    return finished;
  }
}

}  // namespace corvella::download
