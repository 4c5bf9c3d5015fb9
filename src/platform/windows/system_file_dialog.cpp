// The file dialogs through Windows' common item dialog (IFileOpenDialog and
// IFileSaveDialog). The program's window owns the dialog, so the dialog stays in front
// of it and the window takes no input until the dialog is closed.
#include <windows.h>
#include <shobjidl.h>
#include <SDL.h>
#include <SDL_syswm.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_filter.h"
#include "platform/file_io.h"
#include "platform/system_file_dialog.h"
#include "platform/windows/utf16.h"

namespace {

struct TComRelease {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <typename T>
using TComPtr = std::unique_ptr<T, TComRelease>;

// Memory the shell allocated for a returned string.
struct TComFree {
  void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

// The dialogs are COM objects and want a single-threaded apartment on the calling
// thread. COM stays initialised for the rest of the run. If something else already
// made this thread multi-threaded, the dialog still works there.
bool ComReady() {
  static const bool ready = [] {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    return SUCCEEDED(result) || result == RPC_E_CHANGED_MODE;
  }();
  return ready;
}

// The program's one window: it is the one holding the GL context.
HWND OwnerWindow() {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  if (!window) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return nullptr;
  return info.info.win.window;
}

// The groups as the dialog takes them: "Image Files" -> "*.gif;*.png;...". Windows
// matches patterns in any letter case, so "*.jpg" also shows ".JPG" files.
class TFileTypes {
 public:
  explicit TFileTypes(const std::string& filter) {
    for (const TFileFilterGroup& group : ParseFileFilter(filter)) {
      std::wstring patterns;
      for (const std::string& extension : group.extensions) {
        if (!patterns.empty()) patterns += L';';
        patterns += extension == "*" ? L"*" : L"*." + WideFromUtf8(extension);
      }
      captions_.push_back(WideFromUtf8(group.caption));
      patterns_.push_back(patterns);
    }
    for (size_t i = 0; i < captions_.size(); ++i) specs_.push_back({captions_[i].c_str(), patterns_[i].c_str()});
  }
  // A copy's specs would point into the original's strings.
  TFileTypes(const TFileTypes&) = delete;
  TFileTypes& operator=(const TFileTypes&) = delete;

  void ApplyTo(IFileDialog& dialog) const {
    if (specs_.empty()) return;
    dialog.SetFileTypes(static_cast<UINT>(specs_.size()), specs_.data());
    dialog.SetFileTypeIndex(1);  // one-based: the first group is the one shown
  }

 private:
  std::vector<std::wstring> captions_;
  std::vector<std::wstring> patterns_;
  std::vector<COMDLG_FILTERSPEC> specs_;  // points into the two lists above
};

// Opens in the initial path's folder; its file part, when there is one, is proposed.
void SetStartLocation(IFileDialog& dialog, const std::string& initialPath) {
  const std::filesystem::path initial = PathFromUtf8(initialPath);
  const std::filesystem::path folder = initial.parent_path();
  if (!folder.empty()) {
    IShellItem* folderItem = nullptr;
    if (SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_PPV_ARGS(&folderItem)))) {
      TComPtr<IShellItem> held(folderItem);
      dialog.SetFolder(folderItem);
    }
  }
  const std::wstring name = initial.filename().native();
  if (!name.empty()) dialog.SetFileName(name.c_str());
}

std::string ChosenPath(IFileDialog& dialog) {
  IShellItem* item = nullptr;
  if (FAILED(dialog.GetResult(&item))) return "";
  TComPtr<IShellItem> held(item);
  wchar_t* path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) return "";
  std::unique_ptr<wchar_t, TComFree> heldPath(path);
  return Utf8FromWide(path);
}

// A dialog with the program's filters, starting where initialPath says; none when the
// system cannot make one.
TComPtr<IFileDialog> NewDialog(const std::string& title, bool save, const TFileTypes& fileTypes,
                               const std::string& initialPath) {
  if (!ComReady()) return nullptr;
  IFileDialog* created = nullptr;
  const HRESULT result =
      save ? CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&created))
           : CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&created));
  if (FAILED(result)) return nullptr;
  TComPtr<IFileDialog> dialog(created);

  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Only real files: a path the loader can open, never a virtual shell item.
  options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
  options |= save ? FOS_OVERWRITEPROMPT : FOS_FILEMUSTEXIST;
  dialog->SetOptions(options);
  dialog->SetTitle(WideFromUtf8(title).c_str());
  fileTypes.ApplyTo(*dialog);
  SetStartLocation(*dialog, initialPath);
  return dialog;
}

// Shows the dialog; the chosen path, or "" when cancelled (HRESULT_FROM_WIN32(ERROR_CANCELLED)).
std::string ShowDialog(IFileDialog& dialog) {
  if (FAILED(dialog.Show(OwnerWindow()))) return "";
  return ChosenPath(dialog);
}

// A name typed without an extension gets the first group's, as Windows programs do.
void SetDefaultExtension(IFileDialog& dialog, const std::string& filter) {
  const std::vector<TFileFilterGroup> groups = ParseFileFilter(filter);
  if (groups.empty() || groups.front().extensions.empty() || groups.front().extensions.front() == "*") return;
  dialog.SetDefaultExtension(WideFromUtf8(groups.front().extensions.front()).c_str());
}

constexpr DWORD kOptionCheckId = 1;

}  // namespace

std::string RunSystemFileDialog(const std::string& title, const std::string& filter, bool save,
                                const std::string& initialPath) {
  const TFileTypes fileTypes(filter);
  const TComPtr<IFileDialog> dialog = NewDialog(title, save, fileTypes, initialPath);
  return dialog ? ShowDialog(*dialog) : "";
}

TSaveChoice RunSystemSaveDialog(const std::string& title, const std::string& filter, const std::string& initialPath,
                                const std::string& option) {
  const TFileTypes fileTypes(filter);
  const TComPtr<IFileDialog> dialog = NewDialog(title, true, fileTypes, initialPath);
  if (!dialog) return {};
  SetDefaultExtension(*dialog, filter);
  IFileDialogCustomize* customize = nullptr;
  if (!option.empty() && SUCCEEDED(dialog->QueryInterface(IID_PPV_ARGS(&customize)))) {
    customize->AddCheckButton(kOptionCheckId, WideFromUtf8(option).c_str(), FALSE);
  }
  const TComPtr<IFileDialogCustomize> heldCustomize(customize);
  TSaveChoice choice;
  choice.path = ShowDialog(*dialog);
  BOOL ticked = FALSE;
  if (customize && SUCCEEDED(customize->GetCheckButtonState(kOptionCheckId, &ticked))) {
    choice.optionTicked = ticked != FALSE;
  }
  return choice;
}
