#include "platform/image_file.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "platform/byte_io.h"
#include "platform/damaged_error.h"
#include "platform/file_util.h"

namespace morva {

// Fills an ImageFile from the readers below.
struct ImageFileBuilder {
  static ImageFile Make(ImageFormat format, int bit_count, Dib pixels, AlphaMask alpha,
                        std::optional<uint8_t> transparent_index, std::vector<uint8_t> indices) {
    ImageFile f;
    f.format_ = format;
    f.bit_count_ = bit_count;
    f.pixels_ = std::move(pixels);
    f.alpha_ = std::move(alpha);
    f.transparent_index_ = transparent_index;
    f.indices_ = std::move(indices);
    return f;
  }
};

namespace {

[[noreturn]] void ThrowUnsupported(const char* message = kMsgImageUnsupported) {
  throw DamagedError(DamagedError::Cause::kUnsupported, message);
}

void CheckSize(int64_t width, int64_t height, int32_t max_side) {
  if (width < 1 || height < 1) ThrowDamaged(kMsgImageDamaged);
  if (width > max_side || height > max_side) ThrowDamaged(kMsgImageTooLarge);
}

struct PaletteEntry {
  uint8_t b = 0, g = 0, r = 0;
};

// An alpha plane that is 255 everywhere carries no transparency.
AlphaMask DropOpaquePlane(AlphaMask alpha) {
  for (size_t i = 0; i < alpha.size(); ++i) {
    if (alpha.bytes()[i] != 255) return alpha;
  }
  return AlphaMask();
}

// ---------------------------------------------------------------- BMP

constexpr uint32_t kBiRgb = 0, kBiBitfields = 3, kBiAlphaBitfields = 6;

// One channel of a bit-field pixel scaled to 8 bits; `fallback` without a mask.
// A channel is one run of bits: a mask with gaps (0x0F0F) is read as its
// lowest run only, since bits beyond the gap would land above the run and
// overflow the scaling into a wrong colour.
struct BitField {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  uint32_t run = 0;  // the run's ones, moved down to bit 0

  explicit BitField(uint32_t m) : mask(m) {
    if (m == 0) return;
    while (((m >> shift) & 1u) == 0) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1u) != 0) ++bits;
    run = static_cast<uint32_t>((uint64_t{1} << bits) - 1u);
  }
  uint8_t Extract(uint32_t pixel, uint8_t fallback) const {
    if (mask == 0) return fallback;
    const uint32_t v = (pixel >> shift) & run;
    if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
    return static_cast<uint8_t>(v * 255u / ((1u << bits) - 1u));
  }
};

ImageFile DecodeBmp(std::span<const uint8_t> bytes, ImageLoadMode mode, int32_t max_side) {
  ByteReader r(bytes);
  if (r.ReadU8() != 'B' || r.ReadU8() != 'M') ThrowDamaged(kMsgImageDamaged);
  r.Skip(8);  // file size and reserved words: often wrong, never needed
  const uint32_t bits_offset = r.ReadU32();
  const uint32_t header_size = r.ReadU32();
  int64_t width = 0, height = 0;
  uint32_t bit_count = 0, compression = kBiRgb, colours_used = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  bool core = false;
  if (header_size == 12) {
    core = true;
    width = r.ReadU16();
    height = r.ReadU16();
    r.Skip(2);
    bit_count = r.ReadU16();
  } else if (header_size >= 40 && header_size <= 1024) {
    const size_t header_start = r.position() - 4;
    width = r.ReadI32();
    height = r.ReadI32();
    r.Skip(2);
    bit_count = r.ReadU16();
    compression = r.ReadU32();
    r.Skip(12);  // image size, resolution
    colours_used = r.ReadU32();
    r.Skip(4);
    if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
      // The masks follow a 40-byte header, or sit inside a longer one.
      const int count = compression == kBiAlphaBitfields || header_size >= 56 ? 4 : 3;
      for (int i = 0; i < count; ++i) masks[i] = r.ReadU32();
      if (header_size > 40) {
        if (header_start + header_size < r.position()) ThrowDamaged(kMsgImageDamaged);
        r.Skip(header_start + header_size - r.position());
      }
    } else {
      r.Skip(header_size - 40);
    }
  } else {
    ThrowDamaged(kMsgImageDamaged);
  }
  const bool top_down = height < 0;
  if (top_down) height = -height;
  CheckSize(width, height, max_side);
  if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24 && bit_count != 32) {
    ThrowUnsupported();
  }
  const bool bitfields = compression == kBiBitfields || compression == kBiAlphaBitfields;
  if (!(compression == kBiRgb || (bitfields && bit_count == 32))) ThrowUnsupported();

  std::vector<PaletteEntry> palette;
  if (bit_count <= 8) {
    const uint32_t max_entries = 1u << bit_count;
    const uint32_t count = colours_used == 0 ? max_entries : colours_used;
    if (count > 256) ThrowDamaged(kMsgImageDamaged);
    const size_t entry_size = core ? 3 : 4;
    r.RequireItems(count, entry_size);
    palette.resize(count);
    for (auto& e : palette) {
      e.b = r.ReadU8();
      e.g = r.ReadU8();
      e.r = r.ReadU8();
      if (!core) r.Skip(1);
    }
  }

  // The rows must all be there: a header that promises more than the file
  // holds is refused rather than read short.
  const uint64_t row_bytes = ((static_cast<uint64_t>(width) * bit_count + 31) / 32) * 4;
  if (bits_offset > bytes.size() || row_bytes * static_cast<uint64_t>(height) > bytes.size() - bits_offset) {
    ThrowDamaged(kMsgImageDamaged);
  }
  const uint8_t* data = bytes.data() + bits_offset;
  const int w = static_cast<int>(width), h = static_cast<int>(height);

  Dib dib(w, h);
  std::vector<uint8_t> indices;
  if (bit_count <= 8) indices.resize(static_cast<size_t>(w) * h);
  AlphaMask alpha;
  const bool keep = mode == ImageLoadMode::kKeepTransparency;
  if (bit_count == 32 && keep) alpha = AlphaMask(w, h, 255);
  bool any_alpha = false;
  const BitField rf(bitfields ? masks[0] : 0x00FF0000u), gf(bitfields ? masks[1] : 0x0000FF00u),
      bf(bitfields ? masks[2] : 0x000000FFu), af(bitfields ? masks[3] : 0xFF000000u);

  for (int file_row = 0; file_row < h; ++file_row) {
    const uint8_t* in = data + row_bytes * static_cast<uint64_t>(file_row);
    const int dib_row = top_down ? h - 1 - file_row : file_row;  // bottom-up index
    uint8_t* out = dib.bits() + dib.stride() * static_cast<size_t>(dib_row);
    for (int x = 0; x < w; ++x, out += 3) {
      if (bit_count <= 8) {
        const int per_byte = 8 / static_cast<int>(bit_count);
        const int shift = 8 - static_cast<int>(bit_count) * (x % per_byte + 1);
        const uint8_t index = static_cast<uint8_t>((in[x / per_byte] >> shift) & ((1u << bit_count) - 1));
        indices[static_cast<size_t>(dib_row) * w + x] = index;
        // An index past the palette shows black.
        const PaletteEntry e = index < palette.size() ? palette[index] : PaletteEntry{};
        out[0] = e.b, out[1] = e.g, out[2] = e.r;
      } else if (bit_count == 24) {
        std::memcpy(out, in + 3 * x, 3);
      } else {
        const uint8_t* p = in + 4 * x;
        const uint32_t px = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                            (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        out[0] = bf.Extract(px, 0), out[1] = gf.Extract(px, 0), out[2] = rf.Extract(px, 0);
        if (keep) {
          const uint8_t a = af.Extract(px, 255);
          alpha.bytes()[static_cast<size_t>(dib_row) * w + x] = a;
          any_alpha = any_alpha || a != 0;
        }
      }
    }
  }
  // Most 32-bit BMPs leave the fourth byte 0: that is no alpha at all.
  if (!any_alpha) alpha = AlphaMask();
  return ImageFileBuilder::Make(ImageFormat::kBmp, static_cast<int>(bit_count), std::move(dib),
                                DropOpaquePlane(std::move(alpha)), std::nullopt, std::move(indices));
}

// ---------------------------------------------------------------- PNG

// Everything the libpng pass touches lives here, outside the frame that
// calls setjmp, so a longjmp out of libpng leaves it in a defined state.
struct PngJob {
  std::span<const uint8_t> bytes;
  size_t pos = 0;
  int32_t max_side = 0;
  bool keep = false;
  enum { kOk, kDamaged, kTooLarge } status = kOk;
  uint32_t width = 0, height = 0;
  bool palette = false;
  int channels = 0;
  std::vector<uint8_t> pixels;  // top-down rows of `channels` bytes per pixel
  std::vector<png_bytep> rows;
  std::vector<PaletteEntry> colours;
  std::vector<uint8_t> trans;  // alpha per palette index, as many as the file gives
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (n > job->bytes.size() - job->pos) png_error(png, "truncated");
  std::memcpy(out, job->bytes.data() + job->pos, n);
  job->pos += n;
}

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

void RunPngJob(PngJob* job) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, PngError, PngWarning);
  if (png == nullptr) {
    job->status = PngJob::kDamaged;
    return;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (job->status == PngJob::kOk) job->status = PngJob::kDamaged;
    return;
  }
  png_set_read_fn(png, job, PngRead);
  png_set_chunk_malloc_max(png, 8u << 20);
  png_read_info(png, info);
  job->width = png_get_image_width(png, info);
  job->height = png_get_image_height(png, info);
  if (job->width > static_cast<uint32_t>(job->max_side) || job->height > static_cast<uint32_t>(job->max_side)) {
    job->status = PngJob::kTooLarge;
    png_longjmp(png, 1);
  }
  const int colour_type = png_get_color_type(png, info);
  const bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  job->palette = colour_type == PNG_COLOR_TYPE_PALETTE;
  if (job->palette) {
    png_set_packing(png);  // one byte per index
    png_colorp plte = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &plte, &count) != 0) {
      for (int i = 0; i < count; ++i) job->colours.push_back({plte[i].blue, plte[i].green, plte[i].red});
    }
    png_bytep trans = nullptr;
    int trans_count = 0;
    if (has_trns && png_get_tRNS(png, info, &trans, &trans_count, nullptr) != 0) {
      job->trans.assign(trans, trans + trans_count);
    }
  } else {
    png_set_strip_16(png);
    png_set_expand_gray_1_2_4_to_8(png);
    if (has_trns && job->keep) png_set_tRNS_to_alpha(png);
    png_set_gray_to_rgb(png);
    if (!job->keep) png_set_strip_alpha(png);
    png_set_bgr(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  job->channels = png_get_channels(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  if (row_bytes != static_cast<size_t>(job->width) * job->channels ||
      (job->palette ? job->channels != 1 : (job->channels != 3 && job->channels != 4))) {
    png_longjmp(png, 1);
  }
  job->pixels.resize(row_bytes * job->height);
  job->rows.resize(job->height);
  for (uint32_t y = 0; y < job->height; ++y) job->rows[y] = job->pixels.data() + row_bytes * y;
  png_read_image(png, job->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

ImageFile DecodePng(std::span<const uint8_t> bytes, ImageLoadMode mode, int32_t max_side) {
  PngJob job;
  job.bytes = bytes;
  job.max_side = max_side;
  job.keep = mode == ImageLoadMode::kKeepTransparency;
  RunPngJob(&job);
  if (job.status == PngJob::kTooLarge) ThrowDamaged(kMsgImageTooLarge);
  if (job.status != PngJob::kOk) ThrowDamaged(kMsgImageDamaged);
  const int w = static_cast<int>(job.width), h = static_cast<int>(job.height);
  CheckSize(w, h, max_side);

  Dib dib(w, h);
  AlphaMask alpha;
  std::optional<uint8_t> transparent_index;
  std::vector<uint8_t> indices;
  if (job.palette) {
    indices.resize(static_cast<size_t>(w) * h);
    if (job.keep && !job.trans.empty()) {
      // One fully transparent entry among opaque ones is a transparent
      // index; anything subtler needs a plane.
      int zero_count = 0, partial_count = 0, zero_index = 0;
      for (size_t i = 0; i < job.trans.size(); ++i) {
        if (job.trans[i] == 0) {
          ++zero_count;
          zero_index = static_cast<int>(i);
        } else if (job.trans[i] != 255) {
          ++partial_count;
        }
      }
      if (zero_count == 1 && partial_count == 0) {
        transparent_index = static_cast<uint8_t>(zero_index);
      } else if (zero_count + partial_count > 0) {
        alpha = AlphaMask(w, h, 255);
      }
    }
    for (int y = 0; y < h; ++y) {
      const uint8_t* in = job.pixels.data() + static_cast<size_t>(y) * w;
      const int row = h - 1 - y;
      uint8_t* out = dib.RowTopDown(y);
      for (int x = 0; x < w; ++x, out += 3) {
        const uint8_t index = in[x];
        indices[static_cast<size_t>(row) * w + x] = index;
        const PaletteEntry e = index < job.colours.size() ? job.colours[index] : PaletteEntry{};
        out[0] = e.b, out[1] = e.g, out[2] = e.r;
        if (!alpha.IsNull()) {
          alpha.bytes()[static_cast<size_t>(row) * w + x] = index < job.trans.size() ? job.trans[index] : 255;
        }
      }
    }
    return ImageFileBuilder::Make(ImageFormat::kPng, 8, std::move(dib), std::move(alpha), transparent_index,
                                  std::move(indices));
  }
  const int ch = job.channels;
  if (ch == 4) alpha = AlphaMask(w, h, 255);
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = job.pixels.data() + static_cast<size_t>(y) * w * ch;
    uint8_t* out = dib.RowTopDown(y);
    uint8_t* a = ch == 4 ? alpha.RowTopDown(y) : nullptr;
    for (int x = 0; x < w; ++x, in += ch, out += 3) {
      out[0] = in[0], out[1] = in[1], out[2] = in[2];
      if (a != nullptr) a[x] = in[3];
    }
  }
  return ImageFileBuilder::Make(ImageFormat::kPng, ch == 4 ? 32 : 24, std::move(dib),
                                DropOpaquePlane(std::move(alpha)), std::nullopt, {});
}

// ---------------------------------------------------------------- JPEG

struct JpegErrors {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  bool truncated = false;
};

void JpegErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }

void JpegMessage(j_common_ptr cinfo, int level) {
  // A file that ends early decodes with grey filler rows: treat it as damaged.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JpegErrors*>(cinfo->err)->truncated = true;
}

struct JpegJob;

// Called before each piece of input the decoder takes in: past the last
// scan allowed, the input is made to end where it is, so the picture keeps
// what the scans before gave.
struct JpegScanLimit {
  jpeg_progress_mgr mgr;
  int max_scans = kJpegMaxScans;
  bool cut = false;
};

void JpegCountScans(j_common_ptr common) {
  if (!common->is_decompressor) return;
  auto* c = reinterpret_cast<j_decompress_ptr>(common);
  auto* limit = reinterpret_cast<JpegScanLimit*>(common->progress);
  if (limit->cut || c->input_scan_number <= limit->max_scans) return;
  limit->cut = true;
  c->src->next_input_byte += c->src->bytes_in_buffer;
  c->src->bytes_in_buffer = 0;
}

struct JpegJob {
  std::span<const uint8_t> bytes;
  int32_t max_side = 0;
  uint64_t max_pixels = 0;
  bool accept_truncated = false;
  const ImageFile::JpegRowSink* sink = nullptr;  // null: rows into `pixels`
  enum { kOk, kDamaged, kTooLarge, kRefused } status = kOk;
  int width = 0, height = 0, components = 0;
  bool cmyk = false;
  std::vector<uint8_t> pixels;  // top-down rows
  JpegErrors errors;
  JpegScanLimit scans;
  int scans_read = 0;
  jpeg_decompress_struct cinfo;
};

// What the decoder holds besides the rows handed out: a picture of many
// scans keeps every coefficient (two bytes each) until its last scan, and
// each component keeps a band of rows for upsampling and colour conversion.
uint64_t JpegWorkingBytes(j_decompress_ptr c) {
  uint64_t bytes = 64u << 10;  // tables, state
  const bool whole_picture = c->progressive_mode || jpeg_has_multiple_scans(c);
  for (int i = 0; i < c->num_components; ++i) {
    const jpeg_component_info& comp = c->comp_info[i];
    const uint64_t blocks_wide = (uint64_t{comp.width_in_blocks} + comp.h_samp_factor) / comp.h_samp_factor *
                                 static_cast<uint64_t>(comp.h_samp_factor);
    const uint64_t blocks_high = (uint64_t{comp.height_in_blocks} + comp.v_samp_factor) / comp.v_samp_factor *
                                 static_cast<uint64_t>(comp.v_samp_factor);
    if (whole_picture) bytes += blocks_wide * blocks_high * DCTSIZE2 * sizeof(JCOEF);
    bytes += blocks_wide * DCTSIZE * static_cast<uint64_t>(c->max_v_samp_factor) * DCTSIZE * 4;
  }
  return bytes + uint64_t{c->image_width} * 4 * 4;
}

void RunJpegJob(JpegJob* job) {
  job->cinfo.err = jpeg_std_error(&job->errors.mgr);
  job->errors.mgr.error_exit = JpegErrorExit;
  job->errors.mgr.emit_message = JpegMessage;
  if (setjmp(job->errors.jump)) {
    jpeg_destroy_decompress(&job->cinfo);
    if (job->status == JpegJob::kOk) job->status = JpegJob::kDamaged;
    return;
  }
  jpeg_create_decompress(&job->cinfo);
  job->scans.mgr.progress_monitor = JpegCountScans;
  job->cinfo.progress = &job->scans.mgr;
  jpeg_mem_src(&job->cinfo, job->bytes.data(), static_cast<unsigned long>(job->bytes.size()));
  jpeg_read_header(&job->cinfo, TRUE);
  j_decompress_ptr c = &job->cinfo;
  if (c->image_width > static_cast<JDIMENSION>(job->max_side) ||
      c->image_height > static_cast<JDIMENSION>(job->max_side) ||
      uint64_t{c->image_width} * c->image_height > job->max_pixels) {
    job->status = JpegJob::kTooLarge;
    std::longjmp(job->errors.jump, 1);
  }
  if (job->sink != nullptr) {
    const uint64_t working = JpegWorkingBytes(c);
    if (job->sink->admit &&
        !job->sink->admit(static_cast<int32_t>(c->image_width), static_cast<int32_t>(c->image_height), working)) {
      job->status = JpegJob::kRefused;
      std::longjmp(job->errors.jump, 1);
    }
    // What was admitted is all the decoder may take: past it, libjpeg stops
    // as for any damage rather than growing unseen.
    c->mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(working + (8u << 20), LONG_MAX));
  }
  job->cmyk = c->jpeg_color_space == JCS_CMYK || c->jpeg_color_space == JCS_YCCK;
  // A sink takes four bytes a pixel, straight from the decoder.
  c->out_color_space = job->cmyk ? JCS_CMYK : job->sink != nullptr ? JCS_EXT_BGRA : JCS_EXT_BGR;
  jpeg_start_decompress(c);
  job->width = static_cast<int>(c->output_width);
  job->height = static_cast<int>(c->output_height);
  job->components = c->output_components;
  if (job->components != (job->cmyk || job->sink != nullptr ? 4 : 3)) std::longjmp(job->errors.jump, 1);
  const size_t row_bytes = static_cast<size_t>(job->width) * job->components;
  if (job->sink != nullptr) {
    while (c->output_scanline < c->output_height) {
      JSAMPROW row = job->sink->row_at(static_cast<int32_t>(c->output_scanline));
      if (jpeg_read_scanlines(c, &row, 1) != 1) break;
      if (!job->cmyk) continue;
      // Adobe writes CMYK inverted: each byte is already 255 - ink.
      for (int x = 0; x < job->width; ++x, row += 4) {
        const int k = row[3];
        const uint8_t cyan = row[0], magenta = row[1], yellow = row[2];
        row[0] = static_cast<uint8_t>(yellow * k / 255);
        row[1] = static_cast<uint8_t>(magenta * k / 255);
        row[2] = static_cast<uint8_t>(cyan * k / 255);
        row[3] = 255;
      }
    }
  } else {
    job->pixels.resize(row_bytes * job->height);
    while (c->output_scanline < c->output_height) {
      JSAMPROW row = job->pixels.data() + row_bytes * c->output_scanline;
      jpeg_read_scanlines(c, &row, 1);
    }
  }
  jpeg_finish_decompress(c);
  job->scans_read = c->input_scan_number;
  jpeg_destroy_decompress(c);
  // A picture cut at its last scan allowed is whole as far as it goes.
  if (job->errors.truncated && !job->scans.cut && !job->accept_truncated) job->status = JpegJob::kDamaged;
}

std::unique_ptr<JpegJob> MakeJpegJob(std::span<const uint8_t> bytes, int32_t max_side, uint64_t max_pixels,
                                     bool accept_truncated, int max_scans) {
  auto job = std::make_unique<JpegJob>();
  job->bytes = bytes;
  job->max_side = max_side;
  job->max_pixels = max_pixels;
  job->accept_truncated = accept_truncated;
  job->scans.max_scans = std::max(1, max_scans);
  return job;
}

ImageFile DecodeJpegData(std::span<const uint8_t> bytes, int32_t max_side, uint64_t max_pixels, bool accept_truncated,
                         int max_scans = kJpegMaxScans, int* scans_read = nullptr) {
  auto job = MakeJpegJob(bytes, max_side, max_pixels, accept_truncated, max_scans);
  RunJpegJob(job.get());
  if (scans_read != nullptr) *scans_read = job->scans_read;
  if (job->status == JpegJob::kTooLarge) ThrowDamaged(kMsgImageTooLarge);
  if (job->status != JpegJob::kOk) ThrowDamaged(kMsgImageDamaged);
  CheckSize(job->width, job->height, max_side);
  Dib dib(job->width, job->height);
  for (int y = 0; y < job->height; ++y) {
    const uint8_t* in = job->pixels.data() + static_cast<size_t>(y) * job->width * job->components;
    uint8_t* out = dib.RowTopDown(y);
    if (!job->cmyk) {
      std::memcpy(out, in, static_cast<size_t>(job->width) * 3);
      continue;
    }
    // Adobe writes CMYK inverted: each byte is already 255 - ink.
    for (int x = 0; x < job->width; ++x, in += 4, out += 3) {
      out[0] = static_cast<uint8_t>(in[2] * in[3] / 255);
      out[1] = static_cast<uint8_t>(in[1] * in[3] / 255);
      out[2] = static_cast<uint8_t>(in[0] * in[3] / 255);
    }
  }
  return ImageFileBuilder::Make(ImageFormat::kJpeg, 24, std::move(dib), AlphaMask(), std::nullopt, {});
}

struct JpegEncodeJob {
  const Dib* dib = nullptr;
  int quality = 80;
  bool ok = false;
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  JpegErrors errors;
  jpeg_compress_struct cinfo;
};

void RunJpegEncode(JpegEncodeJob* job) {
  job->cinfo.err = jpeg_std_error(&job->errors.mgr);
  job->errors.mgr.error_exit = JpegErrorExit;
  job->errors.mgr.emit_message = [](j_common_ptr, int) {};
  if (setjmp(job->errors.jump)) {
    jpeg_destroy_compress(&job->cinfo);
    job->ok = false;
    return;
  }
  jpeg_create_compress(&job->cinfo);
  jpeg_compress_struct* c = &job->cinfo;
  jpeg_mem_dest(c, &job->out, &job->out_size);
  const Dib& dib = *job->dib;
  c->image_width = static_cast<JDIMENSION>(dib.width());
  c->image_height = static_cast<JDIMENSION>(dib.height());
  c->input_components = 3;
  c->in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(c);
  jpeg_set_quality(c, job->quality, TRUE);
  jpeg_start_compress(c, TRUE);
  while (c->next_scanline < c->image_height) {
    // The DIB is bottom-up; JPEG rows run top-down.
    JSAMPROW row = const_cast<uint8_t*>(dib.RowTopDown(static_cast<int32_t>(c->next_scanline)));
    jpeg_write_scanlines(c, &row, 1);
  }
  jpeg_finish_compress(c);
  jpeg_destroy_compress(c);
  job->ok = true;
}

}  // namespace

// Defined with the model's GIF reader. Weak, so that the image layer does not
// pull the model into programs that never read GIF files; morva_core makes
// every program that links it link the reader too.
GifDecoder BuiltinGifDecoder() __attribute__((weak));

namespace {

std::mutex& GifMutex() {
  static std::mutex m;
  return m;
}
GifDecoder& GifSlot() {
  static GifDecoder decoder;
  return decoder;
}
// Set once anyone has registered (or removed) a decoder; until then the
// built-in GIF reader is registered on first use.
bool g_gif_slot_set = false;

}  // namespace

ImageFormat ImageFile::DetectFormat(std::span<const uint8_t> b) {
  if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return ImageFormat::kBmp;
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() >= 8 && std::memcmp(b.data(), kPngSignature, 8) == 0) return ImageFormat::kPng;
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageFormat::kJpeg;
  if (b.size() >= 6 && std::memcmp(b.data(), "GIF8", 4) == 0 && (b[4] == '7' || b[4] == '9') && b[5] == 'a') {
    return ImageFormat::kGif;
  }
  return ImageFormat::kUnknown;
}

ImageFile ImageFile::Decode(std::span<const uint8_t> bytes, ImageLoadMode mode, int32_t max_side) {
  max_side = std::min(max_side, Dib::kMaxSide);
  switch (DetectFormat(bytes)) {
    case ImageFormat::kBmp:
      try {
        return DecodeBmp(bytes, mode, max_side);
      } catch (const DamagedError& e) {
        // A header cut short reads past the end: say so in the image's words.
        if (e.cause() == DamagedError::Cause::kEndOfFile) ThrowDamaged(kMsgImageDamaged);
        throw;
      }
    case ImageFormat::kPng:
      return DecodePng(bytes, mode, max_side);
    case ImageFormat::kJpeg: return DecodeJpegData(bytes, max_side, UINT64_MAX, /*accept_truncated=*/false);
    case ImageFormat::kGif: {
      GifDecoder decoder;
      {
        std::lock_guard<std::mutex> lock(GifMutex());
        if (!g_gif_slot_set) {
          g_gif_slot_set = true;
          if (BuiltinGifDecoder) GifSlot() = BuiltinGifDecoder();
        }
        decoder = GifSlot();
      }
      if (!decoder) ThrowUnsupported(kMsgGifUnavailable);
      return decoder(bytes, mode, max_side);
    }
    case ImageFormat::kUnknown:
      break;
  }
  ThrowUnsupported();
}

ImageFile ImageFile::DecodeJpeg(std::span<const uint8_t> bytes, const JpegOptions& options) {
  return DecodeJpegData(bytes, std::min(options.max_side, Dib::kMaxSide), options.max_pixels, options.accept_truncated,
                        options.max_scans, options.scans_read);
}

bool ImageFile::DecodeJpegRows(std::span<const uint8_t> bytes, const JpegOptions& options, const JpegRowSink& sink) {
  const int32_t max_side = std::min(options.max_side, Dib::kMaxSide);
  auto job = MakeJpegJob(bytes, max_side, options.max_pixels, options.accept_truncated, options.max_scans);
  job->sink = &sink;
  RunJpegJob(job.get());
  if (options.scans_read != nullptr) *options.scans_read = job->scans_read;
  if (job->status == JpegJob::kRefused) return false;
  if (job->status == JpegJob::kTooLarge) ThrowDamaged(kMsgImageTooLarge);
  if (job->status != JpegJob::kOk) ThrowDamaged(kMsgImageDamaged);
  return true;
}

ImageFile ImageFile::Load(const std::string& path, ImageLoadMode mode, int32_t max_side) {
  // A file far larger than any picture the limits allow is not read whole.
  const std::vector<uint8_t> bytes = ReadWholeFile(path, 256ull << 20);
  return Decode(bytes, mode, max_side);
}

ImageFile ImageFile::FromPixels(Dib pixels, AlphaMask alpha, ImageFormat format, int bit_count) {
  if (!alpha.IsNull() && (alpha.width() != pixels.width() || alpha.height() != pixels.height())) {
    throw std::invalid_argument("alpha plane size differs from the picture");
  }
  return ImageFileBuilder::Make(format, bit_count, std::move(pixels), std::move(alpha), std::nullopt, {});
}

AlphaMask ImageFile::TransparencyMask() const {
  if (!alpha_.IsNull()) return alpha_;
  if (!transparent_index_ || bit_count_ != 8 || indices_.empty()) return AlphaMask();
  AlphaMask mask(width(), height(), 255);
  for (size_t i = 0; i < indices_.size(); ++i) {
    if (indices_[i] == *transparent_index_) mask.bytes()[i] = 0;
  }
  return mask;
}

void RegisterGifDecoder(GifDecoder decoder) {
  std::lock_guard<std::mutex> lock(GifMutex());
  g_gif_slot_set = true;
  GifSlot() = std::move(decoder);
}

std::optional<std::vector<uint8_t>> EncodeJpeg(const Dib& dib, int quality) {
  if (dib.IsNull()) return std::nullopt;
  auto job = std::make_unique<JpegEncodeJob>();
  job->dib = &dib;
  job->quality = std::clamp(quality, 1, 100);
  RunJpegEncode(job.get());
  std::optional<std::vector<uint8_t>> result;
  if (job->ok && job->out != nullptr) result.emplace(job->out, job->out + job->out_size);
  std::free(job->out);
  return result;
}

std::optional<std::vector<uint8_t>> EncodePng(const Dib& dib) {
  if (dib.IsNull()) return std::nullopt;
  const int32_t w = dib.width();
  const int32_t h = dib.height();
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * 3 * h);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = dib.RowTopDown(y);
    uint8_t* dst = rgb.data() + static_cast<size_t>(y) * w * 3;
    for (int32_t x = 0; x < w; ++x) {
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) return std::nullopt;
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

}  // namespace morva
