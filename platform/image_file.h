#pragma once
// Image files: BMP (our own reader), PNG (libpng) and JPEG (libjpeg-turbo)
// read into the program's 24-bit DIB, plainly or keeping their transparency
// (an alpha channel as an 8-bit plane, or a transparent palette index); and a
// 24-bit DIB written as a baseline JPEG into memory. GIF files are handed to
// the GIF reader once it has registered itself.
//
// Image files are outside input: every reader is bounded by the bytes it was
// given, sizes are checked before anything is allocated, and a damaged or
// lying file is refused with DamagedError carrying a message for the user.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dib.h"

namespace morva {

// The largest width and height the program takes from an image file.
inline constexpr int32_t kImageSideLimit = 2880;

// The scans a JPEG file may take: an encoder's progressive picture has about
// ten, and each scan passes over the whole picture again, so a file of
// thousands of tiny scans costs seconds. A picture shows what its first
// scans give, as a picture whose data ends early does.
inline constexpr int kJpegMaxScans = 100;

inline constexpr const char* kMsgImageDamaged = "画像ファイルが壊れているため読み込めません。";
inline constexpr const char* kMsgImageTooLarge = "画像が大きすぎるため読み込めません。";
inline constexpr const char* kMsgImageUnsupported = "この形式の画像ファイルには対応していません。";
inline constexpr const char* kMsgGifUnavailable = "GIF画像を読み込む機能が組み込まれていません。";

enum class ImageFormat { kUnknown, kBmp, kPng, kJpeg, kGif };

enum class ImageLoadMode {
  kPlain,             // colours only; any transparency is dropped
  kKeepTransparency,  // alpha channel and transparent palette index are kept
};

class ImageFile {
 public:
  // The format by the file's first bytes (its name's extension may lie).
  static ImageFormat DetectFormat(std::span<const uint8_t> bytes);

  // Reads an image. Throws DamagedError: kBadFormat for a damaged file, one
  // whose header lies about its size, or one wider or higher than `max_side`
  // (at most Dib::kMaxSide); kUnsupported for a format or variant this
  // program does not read.
  static ImageFile Decode(std::span<const uint8_t> bytes, ImageLoadMode mode, int32_t max_side = kImageSideLimit);
  // JPEG data under a caller's own limits (the SWF engine's bitmaps): as
  // Decode, but an image of more than `max_pixels` pixels is refused too, and
  // with `accept_truncated` data that ends early decodes with grey rows below
  // what arrived instead of being refused.
  struct JpegOptions {
    int32_t max_side = kImageSideLimit;
    uint64_t max_pixels = UINT64_MAX;
    bool accept_truncated = false;
    int max_scans = kJpegMaxScans;
    int* scans_read = nullptr;  // when given: the scans the decoder took in
  };
  static ImageFile DecodeJpeg(std::span<const uint8_t> bytes, const JpegOptions& options);
  // JPEG data decoded a row at a time into the caller's own picture, so no
  // copy of the whole picture is held beside it. Once the header is read,
  // `admit` hears the size and the bytes the decoder itself will hold while
  // it runs (a progressive picture keeps all its coefficients); it returns
  // false to refuse the picture, and nothing more is decoded or allocated.
  // Each row, top-down, is then decoded to where `row_at` says, 4 bytes a
  // pixel (blue, green, red, 255). Throws as DecodeJpeg; false when `admit`
  // refused.
  struct JpegRowSink {
    std::function<bool(int32_t width, int32_t height, uint64_t working_bytes)> admit;
    std::function<uint8_t*(int32_t y)> row_at;
  };
  static bool DecodeJpegRows(std::span<const uint8_t> bytes, const JpegOptions& options, const JpegRowSink& sink);
  // As Decode, from a file; a file that cannot be read throws std::system_error.
  static ImageFile Load(const std::string& path, ImageLoadMode mode, int32_t max_side = kImageSideLimit);

  // For readers outside this file (the GIF reader): a decoded picture with
  // an optional alpha plane of the same size.
  static ImageFile FromPixels(Dib pixels, AlphaMask alpha, ImageFormat format, int bit_count = 24);

  ImageFormat format() const { return format_; }
  int32_t width() const { return pixels_.width(); }
  int32_t height() const { return pixels_.height(); }
  // Depth as the file holds it: 1, 4 or 8 for a palette picture, 24 or 32.
  int bit_count() const { return bit_count_; }

  // True when the picture carries an alpha plane or a transparent palette index.
  bool HasTransparency() const { return !alpha_.IsNull() || transparent_index_.has_value(); }
  bool HasAlphaPlane() const { return !alpha_.IsNull(); }
  // The alpha plane: width x height bytes, bottom-up, unpadded, 255 opaque;
  // a null mask when there is none.
  const AlphaMask& AlphaPlane() const { return alpha_; }
  // The palette index that stands for transparent pixels, when there is one
  // (only in a palette picture with no alpha plane).
  std::optional<uint8_t> TransparentIndex() const { return transparent_index_; }
  // Palette indices, one byte per pixel, bottom-up; empty unless bit_count() <= 8.
  const std::vector<uint8_t>& PaletteIndices() const { return indices_; }

  // The mask a picture brings into the program: its alpha plane; else, for
  // an 8-bit palette picture with a transparent index, 255 with 0 at that
  // index; else a null mask.
  AlphaMask TransparencyMask() const;

  // The picture as a 24-bit DIB (the colours of transparent pixels are kept).
  const Dib& ToDib24() const { return pixels_; }

 private:
  ImageFormat format_ = ImageFormat::kUnknown;
  int bit_count_ = 24;
  Dib pixels_;
  AlphaMask alpha_;
  std::optional<uint8_t> transparent_index_;
  std::vector<uint8_t> indices_;

  friend struct ImageFileBuilder;
};

// GIF files go to a decoder registered here; an empty function removes it
// and GIF files are then refused as unsupported. Until anything is
// registered, the program's own GIF reader (BuiltinGifDecoder in
// model/gif_file.h) is used when the program links it; the stand-alone
// players do not, and refuse GIF files.
using GifDecoder = std::function<ImageFile(std::span<const uint8_t> bytes, ImageLoadMode mode, int32_t max_side)>;
void RegisterGifDecoder(GifDecoder decoder);

// A 24-bit DIB as a baseline JPEG at `quality` (held to 1..100), in memory.
// Nothing for a null picture or when the encoder fails.
std::optional<std::vector<uint8_t>> EncodeJpeg(const Dib& dib, int quality);

// A 24-bit DIB as an 8-bit RGB PNG, in memory (pictures written by tools and
// by tests that show what they drew). Nothing for a null picture or when the
// encoder fails.
std::optional<std::vector<uint8_t>> EncodePng(const Dib& dib);

}  // namespace morva
