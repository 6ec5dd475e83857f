// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_timer.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace corvella::platform::gtk {

DelayedTask main_context_timer(std::chrono::milliseconds delay, std::function<void()> task) {
  auto timed = std::make_shared<TimedTask>(std::move(task));
  // g_timeout takes a guint; a longer wait is as good as never for anything the program times.
  const auto longest = std::chrono::milliseconds(G_MAXUINT);
  const auto wait = std::clamp(delay, std::chrono::milliseconds(0), longest);
  GSource* raw = g_timeout_source_new(static_cast<guint>(wait.count()));
  g_source_set_callback(
      raw,
      [](gpointer data) -> gboolean {
        (*static_cast<std::shared_ptr<TimedTask>*>(data))->run();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<TimedTask>(timed),  // NOLINT(cppcoreguidelines-owning-memory): freed by GLib
      [](gpointer data) { delete static_cast<std::shared_ptr<TimedTask>*>(data); });
  g_source_attach(raw, nullptr);
  // Our own reference keeps the source valid for g_source_destroy after it has fired.
  std::shared_ptr<GSource> source(raw, g_source_unref);
  return DelayedTask([timed, source] {
    timed->cancel();
    g_source_destroy(source.get());  // thread-safe; a no-op on a source that already ran
  });
}

}  // namespace corvella::platform::gtk
