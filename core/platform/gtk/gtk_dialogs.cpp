// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_dialogs.h"

#include <memory>

#include "platform/gtk/gobject_ptr.h"
#include "platform/posix/translation.h"

namespace corvella::platform::gtk {

namespace {

// What a running chooser keeps until its response: the native dialog holds no reference to
// itself, so this one keeps it alive.
struct PendingChooser {
  // Dropping the PendingChooser unrefs the dialog, which ends it.
  GObjectPtr<GtkFileChooserNative> dialog;
  // Called once with the chosen paths, or with nullopt when the dialog was not accepted.
  PathsAnswer answer;
};

// GTK returns a newly allocated list of newly allocated names; each name is copied, then the list
// and its strings are freed with g_free.
std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = files; item != nullptr; item = item->next) {
    paths.emplace_back(static_cast<const char*>(item->data));
  }
  g_slist_free_full(files, g_free);
  return paths;
}

// Takes back the PendingChooser that run_chooser released into the signal data, so it is freed
// when this returns.
void on_chooser_response(GtkNativeDialog*, gint response, gpointer data) {
  std::unique_ptr<PendingChooser> pending(static_cast<PendingChooser*>(data));
  std::optional<std::vector<std::string>> paths;
  // Cancel, closing the dialog or any response other than accept leaves paths empty.
  if (response == GTK_RESPONSE_ACCEPT) paths = chosen_paths(GTK_FILE_CHOOSER(pending->dialog.get()));
  // Answering may start another dialog; this one is done with first.
  auto answer = std::move(pending->answer);
  // Drops the dialog before the answer runs, so that a dialog started from the answer never
  // overlaps this one.
  pending.reset();
  answer(std::move(paths));
}

// Builds the native dialog, limits it to local files, runs the caller's setup, makes it modal only
// when there is a parent, then hands ownership to the response handler.
void run_chooser(GtkWindow* parent, GtkFileChooserAction action, const std::optional<std::string>& title,
                 const char* accept, PathsAnswer answer, const std::function<void(GtkFileChooser*)>& setup) {
  auto pending = std::make_unique<PendingChooser>();
  pending->dialog =
      adopt(gtk_file_chooser_native_new(title ? title->c_str() : nullptr, parent, action, accept, nullptr));
  pending->answer = std::move(answer);
  auto* chooser = GTK_FILE_CHOOSER(pending->dialog.get());
  // Local only, so each answer is a filesystem path rather than a remote URI.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  setup(chooser);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(pending->dialog.get()), parent != nullptr ? TRUE : FALSE);
  auto* native = GTK_NATIVE_DIALOG(pending->dialog.get());
  g_signal_connect(native, "response", G_CALLBACK(on_chooser_response), pending.release());
  gtk_native_dialog_show(native);
}

// False for a missing path as well as for a file.
bool is_folder(const std::string& path) {
  return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) != FALSE;
}

}  // namespace

// An existing folder as default path opens the chooser there; any other default is preselected as
// a file name.
void run_open_dialog(GtkWindow* parent, const OpenDialogOptions& options, PathsAnswer answer) {
  const auto action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  // setup is called before run_chooser returns, so the captured reference to options is used only
  // while options is alive.
  run_chooser(parent, action, options.title, tr("_Open"), std::move(answer), [&](GtkFileChooser* chooser) {
    gtk_file_chooser_set_select_multiple(chooser, options.multiple ? TRUE : FALSE);
    if (!options.default_path) return;
    if (is_folder(*options.default_path)) {
      gtk_file_chooser_set_current_folder(chooser, options.default_path->c_str());
    } else {
      gtk_file_chooser_set_filename(chooser, options.default_path->c_str());
    }
  });
}

void run_save_dialog(GtkWindow* parent, const SaveDialogOptions& options, PathAnswer answer) {
  // Narrows the list answer to its first path: for example, accepted with "/tmp/a.txt" gives that
  // path, while cancel gives nullopt.
  auto one_path = [answer = std::move(answer)](std::optional<std::vector<std::string>> paths) {
    answer(paths && !paths->empty() ? std::optional<std::string>(paths->front()) : std::nullopt);
  };
  run_chooser(parent, GTK_FILE_CHOOSER_ACTION_SAVE, options.title, tr("_Save"), std::move(one_path),
              [&](GtkFileChooser* chooser) {
                // GTK asks before the user overwrites an existing file.
                gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
                if (!options.default_path) return;
                const std::string& path = *options.default_path;
                // A folder opens there; "docs/report.txt" opens "docs" with the name "report.txt";
                // a bare "report.txt" sets only the name in the chooser's default folder.
                if (is_folder(path)) {
                  gtk_file_chooser_set_current_folder(chooser, path.c_str());
                } else if (path.find('/') != std::string::npos) {
                  GCharPtr folder(g_path_get_dirname(path.c_str()));
                  GCharPtr name(g_path_get_basename(path.c_str()));
                  gtk_file_chooser_set_current_folder(chooser, folder.get());
                  gtk_file_chooser_set_current_name(chooser, name.get());
                } else {
                  gtk_file_chooser_set_current_name(chooser, path.c_str());
                }
              });
}

// closed runs once, when the dialog widget is destroyed.
void run_message_dialog(GtkWindow* parent, const MessageDialogOptions& options,
                        std::function<void()> closed) {
  GtkMessageType type = GTK_MESSAGE_INFO;
  if (options.kind == MessageKind::warning) type = GTK_MESSAGE_WARNING;
  if (options.kind == MessageKind::error) type = GTK_MESSAGE_ERROR;
  // "%s" keeps the page's text from being read as a format.
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, parent != nullptr ? GTK_DIALOG_DESTROY_WITH_PARENT : GtkDialogFlags{},
                             type, GTK_BUTTONS_OK, "%s", options.message.c_str());
  if (options.title) gtk_window_set_title(GTK_WINDOW(dialog), options.title->c_str());
  // A heap copy owned by the destroy handler: the destroy notify deletes it when the handler is
  // disconnected as the widget goes away.
  auto* pending = std::make_unique<std::function<void()>>(std::move(closed)).release();
  // Answers once whichever way the dialog goes: a button, Escape, or its parent going away.
  g_signal_connect_data(
      dialog, "destroy",
      G_CALLBACK(+[](GtkWidget*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }), pending,
      [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags{});
  // Every response, OK or Escape alike, destroys the dialog, and that destroy is what runs closed.
  g_signal_connect(dialog, "response",
                   G_CALLBACK(+[](GtkDialog* self, gint, gpointer) { gtk_widget_destroy(GTK_WIDGET(self)); }),
                   nullptr);
  gtk_widget_show(dialog);
}

}  // namespace corvella::platform::gtk
