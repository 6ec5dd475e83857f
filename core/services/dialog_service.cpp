// SPDX-License-Identifier: MIT
#include "services/dialog_service.h"

#include <deque>

namespace corvella::services {

using bridge::Args;
using bridge::Job;
using bridge::Json;
using bridge::Reply;

namespace {

// Answers queued by "dialog.presetAnswer"; nullopt stands for a cancelled dialog.
using PresetAnswers = std::deque<std::optional<std::string>>;

// A missing "kind" means info; any text other than the three names is refused with the key named,
// and a non-string value fails as the argument reader reports it.
Result<platform::MessageKind> read_kind(const Args& args) {
  auto kind = args.optional_string("kind");
  if (!kind.ok()) return fail(kind.failure());
  const std::string text = kind.value().value_or("info");
  if (text == "info") return platform::MessageKind::info;
  if (text == "warning") return platform::MessageKind::warning;
  if (text == "error") return platform::MessageKind::error;
  return args.invalid("kind", R"(expected "info", "warning" or "error")");
}

// An absent flag counts as false; a value of the wrong type fails instead of defaulting.
Result<bool> read_flag(const Args& args, std::string_view key) {
  auto flag = args.optional_bool(key);
  if (!flag.ok()) return fail(flag.failure());
  return flag.value().value_or(false);
}

// One chosen path answers as a string, several (only when asked for) as an array; none is null.
Json paths_answer(const std::optional<std::vector<std::string>>& paths, bool multiple) {
  // Cancelled and empty selections both answer null; otherwise, with `multiple` and ["/a", "/b"]
  // the answer is that array, and without it only "/a", the first path.
  if (!paths.has_value() || paths->empty()) return nullptr;
  Json answer = multiple ? Json(*paths) : Json(paths->front());
  return answer;
}

// Takes the next preset answer, if the test queued one.
std::optional<std::optional<std::string>> take_preset(const std::shared_ptr<PresetAnswers>& presets) {
  // The outer nullopt means nothing is queued (or test answers are off, so `presets` is null); an
  // inner nullopt is a queued cancel. Answers are taken first in, first out.
  if (!presets || presets->empty()) return std::nullopt;
  auto answer = std::move(presets->front());
  presets->pop_front();
  return answer;
}

}  // namespace

void register_dialog_service(bridge::CommandRegistry& registry,
                             const std::shared_ptr<platform::Platform>& platform, bool test_answers) {
  // One queue shared by "dialog.open", "dialog.save" and "dialog.presetAnswer", made only when
  // test answers are on; otherwise every dialog is real.
  auto presets = test_answers ? std::make_shared<PresetAnswers>() : nullptr;

  registry.add(
      {"dialog.open", bridge::RunsOn::main_thread, [platform, presets](const Args& args) -> Result<Job> {
         platform::OpenDialogOptions options;
         auto title = args.optional_string("title");
         if (!title.ok()) return fail(title.failure());
         auto directory = read_flag(args, "directory");
         if (!directory.ok()) return fail(directory.failure());
         auto multiple = read_flag(args, "multiple");
         if (!multiple.ok()) return fail(multiple.failure());
         auto default_path = args.optional_path("defaultPath");
         if (!default_path.ok()) return fail(default_path.failure());
         options.title = title.value();
         options.directory = directory.value();
         options.multiple = multiple.value();
         options.default_path = default_path.value();
         return Job([platform, presets, options](const Reply& reply) {
           // A queued answer stands in for the dialog and is shaped as a real choice would be:
           // with `multiple`, a preset path answers as a one-element array.
           if (auto preset = take_preset(presets)) {
             std::optional<std::vector<std::string>> paths;
             if (preset->has_value()) paths = std::vector<std::string>{**preset};
             reply.ok(paths_answer(paths, options.multiple));
             return;
           }
           // The callback keeps only the `multiple` flag, the one option it needs to shape the
           // answer.
           platform->show_open_dialog(options, [reply, multiple = options.multiple](
                                                   const std::optional<std::vector<std::string>>& paths) {
             reply.ok(paths_answer(paths, multiple));
           });
         });
       }});

  registry.add(
      {"dialog.save", bridge::RunsOn::main_thread, [platform, presets](const Args& args) -> Result<Job> {
         platform::SaveDialogOptions options;
         auto title = args.optional_string("title");
         if (!title.ok()) return fail(title.failure());
         auto default_path = args.optional_path("defaultPath");
         if (!default_path.ok()) return fail(default_path.failure());
         options.title = title.value();
         options.default_path = default_path.value();
         // Open and save draw from the same queue, so queued answers must be in the order the
         // dialogs will be shown.
         return Job([platform, presets, options](const Reply& reply) {
           if (auto preset = take_preset(presets)) {
             // A save answers one path or null, never an array.
             reply.ok(preset->has_value() ? Json(**preset) : Json(nullptr));
             return;
           }
           platform->show_save_dialog(options, [reply](std::optional<std::string> path) {
             reply.ok(path.has_value() ? Json(*path) : Json(nullptr));
           });
         });
       }});

  // Message dialogs take no preset answers; the reply is null once the dialog is dismissed.
  registry.add({"dialog.message", bridge::RunsOn::main_thread, [platform](const Args& args) -> Result<Job> {
                  platform::MessageDialogOptions options;
                  auto title = args.optional_string("title");
                  if (!title.ok()) return fail(title.failure());
                  auto message = args.required_string("message");
                  if (!message.ok()) return fail(message.failure());
                  auto kind = read_kind(args);
                  if (!kind.ok()) return fail(kind.failure());
                  options.title = title.value();
                  options.message = message.value();
                  options.kind = kind.value();
                  return Job([platform, options](const Reply& reply) {
                    platform->show_message_dialog(options, [reply] { reply.ok(nullptr); });
                  });
                }});

  if (presets) {
    // Each call queues one answer at the back; a missing "answer" queues a cancel.
    registry.add_simple("dialog.presetAnswer", [presets](const Args& args) -> Result<Json> {
      auto answer = args.optional_string("answer");
      if (!answer.ok()) return fail(answer.failure());
      presets->push_back(answer.value());
      return Json(nullptr);
    });
  }
}

}  // namespace corvella::services
