#pragma once
// A projector is one executable file: our player stub, then the movie, then
// the title, author and comment texts (Shift-JIS, each with a NUL), then the
// 120-byte ProjectorTrailer. The stub finds everything from the end of its
// own file, so the stub's own length is never stored.
//
// This file holds only the trailer format, which both the writer and the
// stub read; writing a whole projector is in projector_output.h.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace morva {

inline constexpr char kProjectorStubName[] = "MorvaProjector_exe";
inline constexpr char kProjectorMagic[4] = {'M', 'R', 'K', 'Z'};
inline constexpr size_t kProjectorTrailerSize = 120;
// TextLength is 16 bits wide in the trailer.
inline constexpr size_t kProjectorMaxTextLength = 0xFFFF;

// Program texts (UTF-8).
inline constexpr const char* kMsgProjectorStubUnreadable =
    "プロジェクターの出力に失敗しました。\n プロジェクタソースを読み取ることができません。";
inline constexpr const char* kMsgProjectorNotWritable =
    "プロジェクターの出力に失敗しました。\n保存先に書き込みできません。";
inline constexpr const char* kMsgProjectorMovieUnopenable =
    "プロジェクターの出力に失敗しました。\nSWFソースファイルを開くことができません。";
inline constexpr const char* kMsgProjectorTextsTooLong =
    "プロジェクターの出力に失敗しました。\nタイトル、作者名、コメントの合計が長すぎます。";
inline constexpr const char* kMsgProjectorJoining = "プロジェクターに結合中";
// Shown under the projector's and the screen saver's joining message: the
// join is done in memory at once, so its bar jumps from 0 to 100.
inline constexpr const char* kMsgJoinInOneStep = "結合は1ステップで行われます。";
inline constexpr const char* kMsgProjectorAskPlay = "プロジェクタを出力しました。再生しますか？";
inline constexpr const char* kMsgProjectorStartFailed = "プロジェクタの起動に失敗しました。";
// Shown by the stub when its own file carries no usable movie.
inline constexpr const char* kMsgProjectorDamaged =
    "プロジェクターのムービーを読み込めません。\nファイルが壊れているか、ムービーが結合されていません。";

// Window and playback options of a projector, in the order of the file
// trailer. Check-box options hold 0 or 1.
struct ProjectorTrailer {
  int32_t WndState = 0;  // 0 normal, 1 maximised, 2 full screen
  int32_t ShowTitleBar = 1;
  int32_t ShowSystemMenu = 1;
  int32_t ShowMaximizeBox = 1;
  int32_t ShowMinimizeBox = 1;
  int32_t ResizableWindow = 1;
  int32_t ShowTaskbarIcon = 1;
  int32_t FullscreenOnMaximixed = 0;
  int32_t ContextMenu = 2;  // 0 flash, 1 flash (mini), 2 projector, 3 none
  int32_t UseHelpFile = 0;
  int32_t Reserved = 0;  // no option; always written as 0
  int32_t DragWndOnClient = 0;
  int32_t HideMouse = 1;
  int32_t ExitFullscrWithEscKey = 0;
  int32_t HideOutside = 1;
  int32_t MiniMovieMargin = 20;  // pixels, 0 to 100
  int32_t BkgColor = 0x808080;   // 0x00BBGGRR
  int32_t MovieAlign = 4;        // horizontal + 3 * vertical
  int32_t FitToWindowSize = 1;
  int32_t WindowAlign = 4;       // horizontal + 3 * vertical
  int32_t WindowSizeX = -1;      // -1: the movie's width
  int32_t WindowSizeY = -1;      // -1: the movie's height
  int32_t WindowSizeUnitX = 0;   // 0 pixels, 1 percent of the desktop width
  int32_t WindowSizeUnitY = 0;   // 0 pixels, 1 percent of the desktop height
  // Shift-JIS bytes without NULs.
  std::string title;
  std::string author;
  std::string comment;

  bool operator==(const ProjectorTrailer&) const = default;
};

// Length of the three texts with their NULs, as TextLength stores it.
size_t ProjectorTextLength(const ProjectorTrailer& trailer);

// The 120 trailer bytes. Padding and the three reference words are zero.
std::array<uint8_t, kProjectorTrailerSize> EncodeProjectorTrailer(const ProjectorTrailer& trailer,
                                                                  uint32_t swf_length, uint16_t text_length);

struct ProjectorContents {
  ProjectorTrailer trailer;
  std::span<const uint8_t> movie;  // points into the bytes given to the reader
};

// Finds the movie, the texts and the options at the end of a projector file.
// Every length is checked against the bytes that are there; a missing or
// damaged trailer throws DamagedError with kMsgProjectorDamaged.
ProjectorContents ReadProjectorFile(std::span<const uint8_t> file);

}  // namespace morva
