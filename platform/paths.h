#pragma once
// Per-user and system folders, temporary files and the program's own folder.
// Paths are UTF-8 and use '/' only.

#include <initializer_list>
#include <string>

namespace morva {

inline constexpr char kVendorFolderName[] = "TolveSoftwareDev";
inline constexpr char kAppFolderName[] = "MorvaFlashBuilder";
inline constexpr char kTempFolderName[] = "temp";

// Prefixes of the program's temporary files.
inline constexpr char kTempPrefixUndo[] = "_UND";
inline constexpr char kTempPrefixImage[] = "IMG";
inline constexpr char kTempPrefixWizard[] = "WIZ";
inline constexpr char kTempPrefixSwf[] = "SWF";

inline constexpr const char* kMsgAppDataFallback =
    "ユーザーデータ用のフォルダを作成できませんでした。\n"
    "このセッションでは次の一時フォルダを使用します。\n%s";

// The user's data folder: $XDG_DATA_HOME (when absolute) or ~/.local/share.
// "" when neither can be found.
std::string GetUserDataHome();

// The per-user folder <data home>/TolveSoftwareDev/MorvaFlashBuilder, each
// level created when missing. "" when it cannot be made.
std::string GetAppDataFolder();

struct AppDataFolder {
  std::string path;   // never "" unless even the private fallback failed
  bool is_fallback = false;
};
// The per-user folder, or, when it cannot be made, a private folder made
// with mkdtemp in the system temporary folder, so that nothing is ever
// written relative to the file-system root. The caller tells the user about
// a fallback (kMsgAppDataFallback).
AppDataFolder ResolveAppDataFolder();

// <app data>/temp, created when missing (errors ignored; the folder may exist).
// "" for an empty app data folder.
std::string MakeAppTempFolder(const std::string& app_data_folder);

// The user's documents folder; the home folder when there is none.
std::string GetDocumentsFolder();

// $TMPDIR when it is an absolute path, else "/tmp". No trailing '/'.
std::string GetSystemTempFolder();

// Makes a new, empty file <folder>/<prefix><pid>-XXXXXX<suffix> with mkstemp
// (mode 0600) and returns its path; throws std::system_error on failure.
std::string MakeTempFile(const std::string& folder, const std::string& prefix, const std::string& suffix = "");
// The same, returning the open descriptor (mode 0600, close-on-exec) and the
// name in `path`; -1 with errno set on failure.
int OpenNewTempFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                    std::string& path);
// The same in the system temporary folder.
std::string MakeTempFile(const std::string& prefix);

// Removes the files in `folder` that MakeTempFile made under one of
// `prefixes` for a process that no longer exists (plain files of this user
// only). Returns how many were removed.
int RemoveStaleTempFiles(const std::string& folder, std::initializer_list<const char*> prefixes);

// The folder holding the running executable (from /proc/self/exe); programs
// the application starts are looked for here only.
std::string ExecutableFolder();

// Joins a folder and a name with one '/'.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace morva
