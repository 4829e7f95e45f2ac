#include "swf/projector_trailer.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_io.h"
#include "platform/damaged_error.h"

namespace morva {
namespace {

// The options in trailer order, so the writer and the reader share one list.
template <typename Trailer>
auto OptionFields(Trailer& t) {
  return std::array{&t.WndState,        &t.ShowTitleBar,          &t.ShowSystemMenu,   &t.ShowMaximizeBox,
                    &t.ShowMinimizeBox, &t.ResizableWindow,       &t.ShowTaskbarIcon,  &t.FullscreenOnMaximixed,
                    &t.ContextMenu,     &t.UseHelpFile,           &t.Reserved,         &t.DragWndOnClient,
                    &t.HideMouse,       &t.ExitFullscrWithEscKey, &t.HideOutside,      &t.MiniMovieMargin,
                    &t.BkgColor,        &t.MovieAlign,            &t.FitToWindowSize,  &t.WindowAlign,
                    &t.WindowSizeX,     &t.WindowSizeY,           &t.WindowSizeUnitX,  &t.WindowSizeUnitY};
}

[[noreturn]] void ThrowProjectorDamaged() {
  throw DamagedError(DamagedError::Cause::kBadFormat, kMsgProjectorDamaged);
}

}  // namespace

size_t ProjectorTextLength(const ProjectorTrailer& trailer) {
  return trailer.title.size() + trailer.author.size() + trailer.comment.size() + 3;
}

std::array<uint8_t, kProjectorTrailerSize> EncodeProjectorTrailer(const ProjectorTrailer& trailer,
                                                                  uint32_t swf_length, uint16_t text_length) {
  ByteWriter w;
  w.WriteBytes(std::string_view(kProjectorMagic, 4));
  w.WriteU32(swf_length);
  w.WriteU16(text_length);
  w.WriteU16(0);
  ProjectorTrailer copy = trailer;
  copy.Reserved = 0;
  for (const int32_t* field : OptionFields(copy)) w.WriteI32(*field);
  for (int i = 0; i < 3; ++i) w.WriteU32(0);  // text references: only meaningful in memory
  std::array<uint8_t, kProjectorTrailerSize> out{};
  std::copy(w.bytes().begin(), w.bytes().end(), out.begin());
  return out;
}

ProjectorContents ReadProjectorFile(std::span<const uint8_t> file) {
  if (file.size() < kProjectorTrailerSize) ThrowProjectorDamaged();
  const size_t trailer_at = file.size() - kProjectorTrailerSize;
  ByteReader r(file.subspan(trailer_at));
  if (std::memcmp(r.ReadBytes(4).data(), kProjectorMagic, 4) != 0) ThrowProjectorDamaged();
  const uint32_t swf_length = r.ReadU32();
  const uint16_t text_length = r.ReadU16();
  r.Skip(2);
  ProjectorContents out;
  for (int32_t* field : OptionFields(out.trailer)) *field = r.ReadI32();

  // Texts and movie lie directly before the trailer; both must fit in front of it.
  if (text_length < 3 || text_length > trailer_at) ThrowProjectorDamaged();
  const size_t texts_at = trailer_at - text_length;
  if (swf_length > texts_at) ThrowProjectorDamaged();
  const size_t movie_at = texts_at - swf_length;

  // Exactly three NUL-terminated texts fill the text block.
  const std::span<const uint8_t> texts = file.subspan(texts_at, text_length);
  std::string* targets[3] = {&out.trailer.title, &out.trailer.author, &out.trailer.comment};
  size_t start = 0;
  for (std::string* target : targets) {
    const auto nul = std::find(texts.begin() + static_cast<std::ptrdiff_t>(start), texts.end(), uint8_t{0});
    if (nul == texts.end()) ThrowProjectorDamaged();
    const size_t end = static_cast<size_t>(nul - texts.begin());
    target->assign(reinterpret_cast<const char*>(texts.data()) + start, end - start);
    start = end + 1;
  }
  if (start != texts.size()) ThrowProjectorDamaged();

  // The movie must at least be a SWF file that fits its piece.
  out.movie = file.subspan(movie_at, swf_length);
  if (out.movie.size() < 8) ThrowProjectorDamaged();
  const bool fws = out.movie[0] == 'F' && out.movie[1] == 'W' && out.movie[2] == 'S';
  const bool cws = out.movie[0] == 'C' && out.movie[1] == 'W' && out.movie[2] == 'S';
  if (!fws && !cws) ThrowProjectorDamaged();
  if (fws) {
    ByteReader header(out.movie.subspan(4, 4));
    if (header.ReadU32() > swf_length) ThrowProjectorDamaged();
  }
  return out;
}

}  // namespace morva
