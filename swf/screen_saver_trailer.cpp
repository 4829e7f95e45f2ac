#include "swf/screen_saver_trailer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/byte_io.h"
#include "platform/damaged_error.h"

namespace morva {

std::array<uint8_t, kScreenSaverTrailerSize> EncodeScreenSaverTrailer(const ScreenSaverTrailer& t) {
  ByteWriter w;
  w.WriteBytes(std::string_view(kScreenSaverMagic, 4));
  w.WriteU32(t.SwfLength);
  w.WriteU16(t.TextLength);
  w.WriteU16(0);
  w.WriteU32(t.EnableKeyborad);
  w.WriteU32(t.EnableMouse);
  w.WriteU32(t.HideOutside);
  w.WriteU32(t.Zoom);
  w.WriteU32(t.Background);
  w.WriteU32(0);
  w.WriteU32(0);
  std::array<uint8_t, kScreenSaverTrailerSize> out{};
  std::copy(w.bytes().begin(), w.bytes().end(), out.begin());
  return out;
}

ScreenSaverTrailer DecodeScreenSaverTrailer(std::span<const uint8_t> bytes) {
  if (bytes.size() != kScreenSaverTrailerSize) throw DamagedError(DamagedError::Cause::kEndOfFile);
  if (std::memcmp(bytes.data(), kScreenSaverMagic, 4) != 0) {
    throw DamagedError(DamagedError::Cause::kNotDocument);
  }
  ByteReader r(bytes);
  r.Skip(4);
  ScreenSaverTrailer t;
  t.SwfLength = r.ReadU32();
  t.TextLength = r.ReadU16();
  r.Skip(2);
  t.EnableKeyborad = r.ReadU32();
  t.EnableMouse = r.ReadU32();
  t.HideOutside = r.ReadU32();
  t.Zoom = r.ReadU32();
  t.Background = r.ReadU32();
  return t;
}

std::vector<uint8_t> MakeScreenSaverTextBlock(std::string_view author, std::string_view comment) {
  if (author.size() + comment.size() + 2 > kScreenSaverMaxTextLength) {
    throw std::length_error(kMsgScreenSaverTextTooLong);
  }
  std::vector<uint8_t> block;
  block.reserve(author.size() + comment.size() + 2);
  block.insert(block.end(), author.begin(), author.end());
  block.push_back(0);
  block.insert(block.end(), comment.begin(), comment.end());
  block.push_back(0);
  return block;
}

void SplitScreenSaverTextBlock(std::span<const uint8_t> block, std::string& author, std::string& comment) {
  const auto author_end = std::find(block.begin(), block.end(), uint8_t{0});
  author.assign(block.begin(), author_end);
  if (author_end == block.end()) {
    comment.clear();
    return;
  }
  const auto comment_begin = author_end + 1;
  const auto comment_end = std::find(comment_begin, block.end(), uint8_t{0});
  comment.assign(comment_begin, comment_end);
}

std::vector<uint8_t> MakeScreenSaverTail(const ScreenSaverTrailer& options, uint32_t swf_length) {
  std::vector<uint8_t> tail = MakeScreenSaverTextBlock(options.author, options.comment);
  ScreenSaverTrailer t = options;
  t.SwfLength = swf_length;
  t.TextLength = static_cast<uint16_t>(tail.size());
  const auto trailer = EncodeScreenSaverTrailer(t);
  tail.insert(tail.end(), trailer.begin(), trailer.end());
  return tail;
}

std::vector<uint8_t> JoinScreenSaver(std::span<const uint8_t> stub, std::span<const uint8_t> swf,
                                     const ScreenSaverTrailer& options) {
  if (swf.size() > UINT32_MAX) throw std::length_error("SWF too large for the screen saver trailer");
  std::vector<uint8_t> out(stub.begin(), stub.end());
  out.insert(out.end(), swf.begin(), swf.end());
  const auto tail = MakeScreenSaverTail(options, static_cast<uint32_t>(swf.size()));
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

}  // namespace morva
