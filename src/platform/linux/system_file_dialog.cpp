// The file dialogs through GTK 3's file chooser. GTK is started lazily on the first
// request, so a program that never opens a dialog never touches GTK.
#include <gtk/gtk.h>

#include <filesystem>
#include <system_error>

#include "platform/file_filter.h"
#include "platform/system_file_dialog.h"

namespace {

bool GtkReady() {
  static const bool ready = gtk_init_check(nullptr, nullptr);
  return ready;
}

void AddFilters(GtkFileChooser* chooser, const std::string& filter) {
  for (const TFileFilterGroup& group : ParseFileFilter(filter)) {
    GtkFileFilter* gtkFilter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtkFilter, group.caption.c_str());
    for (const std::string& extension : group.extensions) {
      gtk_file_filter_add_pattern(gtkFilter, CaseInsensitiveGlob(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtkFilter);  // the chooser takes ownership
  }
}

// Opens in the initial path's folder; its file part, when there is one, is proposed.
void SetStartLocation(GtkFileChooser* chooser, bool save, const std::string& initialPath) {
  const std::filesystem::path initial(initialPath);
  const std::string folder = initial.parent_path().string();
  const std::string name = initial.filename().string();
  if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  if (name.empty()) return;
  if (save) {
    gtk_file_chooser_set_current_name(chooser, name.c_str());
  } else {
    std::error_code error;
    if (std::filesystem::exists(initial, error)) gtk_file_chooser_set_filename(chooser, initialPath.c_str());
  }
}

// Lets GTK process the dialog's destruction so its window disappears right away rather
// than at the next time someone runs the GTK main loop.
void FlushPendingEvents() {
  while (gtk_events_pending()) gtk_main_iteration();
}

// A chooser with the program's filters, starting where initialPath says; replacing an
// existing file is confirmed first.
GtkWidget* NewChooser(const std::string& title, const std::string& filter, bool save,
                      const std::string& initialPath) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.c_str(), nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
      GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  AddFilters(chooser, filter);
  SetStartLocation(chooser, save, initialPath);
  return dialog;
}

// Runs the dialog; the chosen path, or "" when cancelled.
std::string RunChooser(GtkWidget* dialog) {
  std::string chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = file;
      g_free(file);
    }
  }
  return chosen;
}

void CloseChooser(GtkWidget* dialog) {
  gtk_widget_destroy(dialog);
  FlushPendingEvents();
}

}  // namespace

std::string RunSystemFileDialog(const std::string& title, const std::string& filter, bool save,
                                const std::string& initialPath) {
  if (!GtkReady()) return "";
  GtkWidget* dialog = NewChooser(title, filter, save, initialPath);
  const std::string chosen = RunChooser(dialog);
  CloseChooser(dialog);
  return chosen;
}

TSaveChoice RunSystemSaveDialog(const std::string& title, const std::string& filter, const std::string& initialPath,
                                const std::string& option) {
  if (!GtkReady()) return {};
  GtkWidget* dialog = NewChooser(title, filter, true, initialPath);
  GtkWidget* check = nullptr;
  if (!option.empty()) {
    check = gtk_check_button_new_with_label(option.c_str());
    gtk_file_chooser_set_extra_widget(GTK_FILE_CHOOSER(dialog), check);  // the dialog owns it
  }
  TSaveChoice choice;
  choice.path = RunChooser(dialog);
  choice.optionTicked = check && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check));
  CloseChooser(dialog);
  return choice;
}
