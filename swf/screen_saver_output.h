#pragma once
// Writing a screen saver: the saver program installed beside us, then the
// movie, the author and comment texts and the trailer (see
// screen_saver_trailer.h), put in place in one step as an executable file.
// Also where the saver's options are kept between runs.

#include <string>
#include <vector>

#include "model/swf_movie_writer.h"
#include "swf/screen_saver_trailer.h"

namespace morva {

class CMovie;
class CTimeline;
class IProfile;

inline constexpr char kScreenSaverStubName[] = "MorvaScreenSaver_scr";
// The switch that makes a saver start its show.
inline constexpr char kScreenSaverShowSwitch[] = "/s";

// Settings sections and value names (as earlier versions stored them, the
// misspellings included). The author section is shared with the projector.
inline constexpr char kSectionScreenSaver[] = "Settings\\ScreenSaver";
inline constexpr char kValueEnableKeyborad[] = "EnableKeyborad";
inline constexpr char kValueEnableMouse[] = "EnableMouse";
inline constexpr char kValueHideOutside[] = "HideOutside";
inline constexpr char kValueZoom[] = "Zoom";
inline constexpr char kValueBackground[] = "Background";
inline constexpr char kSectionAutherCopyright[] = "Settings\\AutherCopyright";
inline constexpr char kValueAutherName[] = "AutherName";
inline constexpr char kValueAutherComment[] = "AutherComment";

// Program texts (UTF-8).
inline constexpr const char* kMsgScreenSaverStubUnreadable =
    "スクリーンセーバーの出力に失敗しました。\n スクリーンセーバーソースを読み取ることができません。";
inline constexpr const char* kMsgScreenSaverNotWritable =
    "スクリーンセーバーの出力に失敗しました。\n保存先に書き込みできません。";
inline constexpr const char* kMsgScreenSaverMovieUnopenable =
    "スクリーンセーバーの出力に失敗しました。\nSWFソースファイルを開くことができません。";
inline constexpr const char* kMsgScreenSaverJoining = "スクリーンセーバーに結合中";
inline constexpr const char* kMsgScreenSaverAskPlay = "スクリーンセーバーを出力しました。再生しますか？";
inline constexpr const char* kMsgScreenSaverStartFailed = "スクリーンセーバーの起動に失敗しました。";

// The stored options with their defaults for missing values. The author and
// comment are kept as UTF-8 in the settings and as Shift-JIS in the record;
// a stored text without a Shift-JIS form comes back empty.
void LoadScreenSaverOptions(IProfile& profile, ScreenSaverTrailer& trailer);
// The five options, then the author and comment.
void SaveScreenSaverOptions(IProfile& profile, const ScreenSaverTrailer& trailer);

// The shared author texts alone (Shift-JIS in and out).
void LoadAutherCopyright(IProfile& profile, std::string& author, std::string& comment);
void SaveAutherCopyright(IProfile& profile, const std::string& author, const std::string& comment);

enum class ScreenSaverWriteResult { kWritten, kCancelled, kFailed };

// Writes a screen saver to `output_path`: the stub kScreenSaverStubName from
// `stub_folder` (the running program's folder when empty), the movie built
// from `scenes`, the texts and the trailer. Nothing is written on a failure
// or a cancel; the stub is read before the movie is built. The file gets
// execute bits wherever it has read bits. On a failure `error` (when given)
// receives the message to show.
ScreenSaverWriteResult WriteScreenSaver(const std::string& output_path, const CMovie& movie,
                                        const std::vector<CTimeline*>& scenes, const SwfMovieOptions& options,
                                        const ScreenSaverTrailer& trailer, SwfProgress& progress,
                                        std::string* error = nullptr, const std::string& stub_folder = {});

// Starts a written saver's show ([path, "/s"]) and does not wait for it.
// False (and the reason in `error`) when it could not be started.
bool StartScreenSaver(const std::string& path, std::string* error = nullptr);

}  // namespace morva
