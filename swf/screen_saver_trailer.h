#pragma once
// The screen saver file: the saver program, the movie, the author and comment
// texts and a 40-byte trailer at the very end that tells where the rest lies.
//
//   [saver program][SWF: SwfLength][author NUL][comment NUL][trailer: 40]
//
// Trailer (little-endian, offsets from its start):
//   0 "MRQV", 4 u32 SwfLength, 8 u16 TextLength, 10 two padding bytes,
//   12 u32 EnableKeyborad, 16 EnableMouse, 20 HideOutside, 24 Zoom,
//   28 Background (COLORREF 0x00BBGGRR), 32 and 36 two reference words that
//   mean nothing in a file (written as zero, ignored when read).
// The program's own length is never stored: everything is found from the end.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morva {

inline constexpr size_t kScreenSaverTrailerSize = 40;
inline constexpr char kScreenSaverMagic[] = "MRQV";
// TextLength is 16 bits: both texts with their NULs must fit in it.
inline constexpr size_t kScreenSaverMaxTextLength = 0xFFFF;

inline constexpr const char* kMsgScreenSaverTextTooLong =
    "作成者とコメントの文字数が多すぎます。合わせて65533バイト以内にしてください。";

// The options record. The texts are CP932 bytes without their NULs; in a
// file they sit just before the trailer.
struct ScreenSaverTrailer {
  uint32_t SwfLength = 0;
  uint16_t TextLength = 2;
  uint32_t EnableKeyborad = 0;  // keys go to the movie (1) or end the saver (0)
  uint32_t EnableMouse = 0;     // mouse goes to the movie (1) or ends the saver (0)
  uint32_t HideOutside = 1;     // movie in its own rectangle, the rest painted
  uint32_t Zoom = 1;            // scale the movie to the screen
  uint32_t Background = 0;      // COLORREF outside the movie
  std::string author;
  std::string comment;
};

// The 40 trailer bytes for the record as it stands (SwfLength and TextLength
// as held); padding and reference words are zero.
std::array<uint8_t, kScreenSaverTrailerSize> EncodeScreenSaverTrailer(const ScreenSaverTrailer& trailer);

// Reads the numbers of a 40-byte trailer; the texts stay empty. Throws
// DamagedError when the span is not 40 bytes or the magic is wrong.
ScreenSaverTrailer DecodeScreenSaverTrailer(std::span<const uint8_t> bytes);

// author NUL comment NUL. Throws std::length_error (kMsgScreenSaverTextTooLong)
// when the block would not fit in TextLength: writing a wrapped length would
// make a saver that silently finds no movie.
std::vector<uint8_t> MakeScreenSaverTextBlock(std::string_view author, std::string_view comment);

// Splits a text block: the author runs to its NUL, the comment from the byte
// after it to its own NUL; a text without a NUL ends at the block's end.
void SplitScreenSaverTextBlock(std::span<const uint8_t> block, std::string& author, std::string& comment);

// Everything that follows the movie: the text block and the trailer, with
// SwfLength and TextLength filled in from `swf_length` and the texts.
std::vector<uint8_t> MakeScreenSaverTail(const ScreenSaverTrailer& options, uint32_t swf_length);

// A whole saver file in memory: stub + SWF + tail.
std::vector<uint8_t> JoinScreenSaver(std::span<const uint8_t> stub, std::span<const uint8_t> swf,
                                     const ScreenSaverTrailer& options);

}  // namespace morva
