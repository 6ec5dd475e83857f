// SPDX-License-Identifier: MIT
#include "signin/sign_in_window.h"

#include <cstdio>

#include "bridge/access.h"
#include "net/url.h"
#include "platform/app_origin.h"
#include "signin/completion.h"
#include "signin/scripts.h"
#include "signin/signin_window_settings.h"
#include "util/build_config.h"

namespace corvella::signin {

using bridge::Json;

// The hosts are the membership API host and the Google domain; classify_page_load uses them to
// tell sign-in pages from other pages.
SignInWindowConfig sign_in_window_config() {
  return {kSignInWindowLabel,
          std::string(build::kMemberstackApiOrigin),
          {std::string(build::kMemberstackApiHost), std::string(build::kGoogleDomain)},
          sign_in_window_settings()};
}

std::shared_ptr<SignInWindow> SignInWindow::create(SignInWindowDeps deps, SignInWindowConfig config) {
  auto window = std::make_shared<SignInWindow>(std::move(deps), std::move(config));
  // The platform keeps its handlers for good; a weak hold lets the window go with its owner.
  std::weak_ptr<SignInWindow> weak = window;
  // The platform reports every window's loads and close requests, so each handler acts only for
  // this label, and not at all once the window is gone.
  window->deps_.platform->set_page_load_handler([weak](std::string_view label, std::string_view url) {
    auto self = weak.lock();
    if (self && label == self->label()) self->page_loaded(url);
  });
  window->deps_.platform->set_close_request_handler([weak](std::string_view label) {
    auto self = weak.lock();
    if (self && label == self->label()) self->close_requested();
  });
  return window;
}

SignInWindow::SignInWindow(SignInWindowDeps deps, SignInWindowConfig config)
    : deps_(std::move(deps)), config_(std::move(config)) {}

void SignInWindow::log(const std::string& line) const {
  if (deps_.log) {
    deps_.log(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

void SignInWindow::open(const std::string& url, const bridge::Reply& reply) {
  auto parsed = net::parse_url(url);
  if (!parsed) {
    reply.error(prefixed("Invalid sign-in URL: ", parsed.failure()));
    return;
  }
  // The window shows a page where the user types a password: never one a network could change.
  if (parsed->scheme() != "https") {
    reply.error(plain_error("Sign-in URL must use HTTPS"));
    return;
  }
  const std::string address = parsed->href();
  log("[oauth] navigate to " + address);
  // Set on the calling thread before anything is posted, so the blank page of the reset below,
  // which can still carry the previous attempt's result, is already ignored when it loads.
  flags_.begin_attempt();

  // The task holds the window strongly, so the reply is always answered.
  deps_.platform->post_to_main([self = shared_from_this(), address, reply] {
    auto& platform = *self->deps_.platform;
    if (!platform.has_window(self->label())) {
      // Made once; a window that went away after that is not made again behind the user's back.
      if (self->window_made_) {
        reply.error(plain_error("Sign-in window is not ready. Quit and reopen the app."));
        return;
      }
      if (auto made = platform.create_window(self->config_.settings); !made) {
        reply.error(prefixed("Could not create sign-in window: ", made.failure()));
        return;
      }
    }
    // Also set when the window already existed, so a later disappearance is reported as an error
    // rather than the window being rebuilt.
    self->window_made_ = true;
    self->probes_.clear();
    // Runs in the page still shown, before the blank page replaces it, so it reaches the storage
    // of that page's origin. Its answer is not needed, because the script swallows its own errors.
    platform.evaluate_in_window(self->label(), std::string(sign_in_reset_script()),
                                [](const Result<std::string>&) {});
    if (auto blank = platform.navigate_window(self->label(), "about:blank"); !blank) {
      reply.error(prefixed("Could not reset sign-in window: ", blank.failure()));
      return;
    }
    // The pause lets the blank page replace the old one before the sign-in page starts loading.
    platform.run_on_main_after(kResetPause, [self, address, reply] { self->show_address(address, reply); })
        .detach();
  });
}

// The reply is answered ok only after the window has navigated and has been shown and focused; the
// window is made invisible, so this is where the user first sees it.
void SignInWindow::show_address(const std::string& address, const bridge::Reply& reply) {
  auto& platform = *deps_.platform;
  if (auto loaded = platform.navigate_window(label(), address); !loaded) {
    reply.error(prefixed("Could not navigate sign-in window: ", loaded.failure()));
    return;
  }
  if (auto focused = focus(); !focused) {
    reply.error(focused.failure());
    return;
  }
  reply.ok(nullptr);
}

// Fails before the first open, when no window exists yet; the window is shown before it is
// focused.
Status SignInWindow::focus() {
  auto& platform = *deps_.platform;
  if (!platform.has_window(label())) return fail_text("Sign-in window is not ready.");
  if (auto shown = platform.show_window(label()); !shown) return shown;
  return platform.focus_window(label());
}

Status SignInWindow::hide() {
  auto& platform = *deps_.platform;
  // No window to hide counts as success.
  if (!platform.has_window(label())) return {};
  return platform.hide_window(label());
}

// The offline page's Close button reloads it with '?close', which is handled as the user closing
// the window: it is hidden, then ended. Ending announces a cancel only if a sign-in page had
// loaded.
void SignInWindow::page_loaded(std::string_view url) {
  const std::string closing = std::string(platform::kAppOrigin) + kOfflinePagePath + "?close";
  if (url.starts_with(closing)) {
    (void)hide();
    close_requested();
    return;
  }
  const PageLoad load = classify_page_load(url, config_.hosts);
  // Recorded before the switch, so a sign-in page ends the resetting phase and later blank pages
  // count as completions.
  if (load.sign_in_page) flags_.sign_in_page_loaded();
  switch (load.kind) {
    case PageLoad::Kind::blank:
      if (flags_.popup_resetting) {
        log("[oauth] ignoring completion while popup is resetting");
        return;
      }
      // A blank page's fragment is tried first, because captureOAuth puts the result there. When
      // the fragment holds none, a probe later reads the stored result or the fragment from the
      // page.
      if (!load.fragment.empty() && handle_payload_text(load.fragment)) return;
      start_probe(kBlankPageProbeDelay);
      return;
    case PageLoad::Kind::callback:
      start_probe(kCallbackPageProbeDelay);
      return;
    case PageLoad::Kind::other:
      return;
  }
}

void SignInWindow::start_probe(std::chrono::milliseconds delay) {
  // A probe holds the window weakly: it must never be what keeps it (and the platform) alive.
  std::weak_ptr<SignInWindow> weak = weak_from_this();
  probes_.push_back(deps_.platform->run_on_main_after(delay, [weak] {
    auto self = weak.lock();
    // Checked again when the timer fires, because a new attempt may have begun since the probe was
    // scheduled.
    if (!self || self->flags_.popup_resetting) return;
    self->deps_.platform->evaluate_in_window(self->label(), std::string(payload_probe_script()),
                                             [weak](const Result<std::string>& answer) {
                                               if (auto answered = weak.lock())
                                                 answered->probe_answered(answer);
                                             });
  }));
}

void SignInWindow::probe_answered(const Result<std::string>& answer) {
  // A failed evaluation tells as little as an empty answer: the page may still be on its way.
  const std::string text = answer.ok() ? unwrap_probe_result(answer.value()) : std::string();
  // 'null' is the probe script's answer when it found nothing.
  if (text.empty() || text == "null") {
    log("[oauth] completion page has no OAuth payload yet");
    return;
  }
  handle_payload_text(text);
}

bool SignInWindow::handle_payload_text(std::string_view text) {
  // Returning false sends page_loaded on to a probe instead.
  if (text.empty() || text == "null") return false;
  auto payload = completion_from_text(text);
  if (!payload) {
    log("[oauth] completion payload is not valid OAuth JSON (preview: " + masked_preview(text) + ")");
    return false;
  }
  forward(*payload);
  return true;
}

void SignInWindow::forward(const Json& payload) {
  // Checked before claiming, so a stale result rejected here never uses up the attempt's single
  // forward.
  if (!flags_.may_forward()) {
    log("[oauth] ignoring OAuth payload before login flow started");
    return;
  }
  if (!flags_.claim_forward()) {
    log("[oauth] skipping duplicate forward to main window");
    return;
  }
  if (auto emitted = emit_to_main(payload); !emitted) {
    log("[oauth] emit to main failed: " + emitted.error());
    // Released so that a later probe or page load can deliver the same result once a main window
    // exists.
    flags_.release_forward();
    return;
  }
  log("[oauth] forwarded login message to main window");
  auto hide_now = [self = shared_from_this()] { (void)self->hide(); };
  // hide belongs on the main thread; from any other thread it is posted, and the posted task holds
  // the window.
  if (deps_.platform->on_main_thread()) {
    hide_now();
  } else {
    deps_.platform->post_to_main(hide_now);
  }
}

// The only way this delivery can fail is a main window that no longer exists (the user closed
// it); the result then stays unclaimed for a later delivery.
Status SignInWindow::emit_to_main(const Json& payload) {
  const std::string main_label(bridge::kMainWindowLabel);
  if (!deps_.platform->has_window(main_label)) return fail_text("no window labelled " + main_label);
  Json message = Json::object();
  message["data"] = payload;
  message["origin"] = config_.membership_api_origin;
  // The {data, origin} shape matches the wrapper the bridge script builds in the page.
  deps_.events->emit_to(main_label, kOAuthMessageEvent, message);
  return {};
}

void SignInWindow::close_requested() {
  // Nothing is announced if no sign-in page loaded in this attempt, so closing the reset blank
  // page, or closing again with no sign-in page loaded in between, emits no cancel.
  if (!flags_.end_on_close()) return;
  deps_.events->emit_all(kOAuthCancelledEvent, nullptr);
  log("[oauth] sign-in window closed before completion");
}

}  // namespace corvella::signin
