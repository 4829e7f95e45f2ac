#include "model/lzw_decoder.h"

#include <algorithm>

namespace morva {

void CLzwDecoder::Reset() {
  code_bits_ = 0;
  ++generation_;
  if (generation_ == 0) {  // wrapped: forget every stamp once
    std::fill(std::begin(generation_of_), std::end(generation_of_), 0u);
    generation_ = 1;
  }
  for (int i = 0; i < clear_; ++i) {
    table_[i].prefix = -1;
    table_[i].first = table_[i].last = static_cast<uint8_t>(i);
  }
}

void CLzwDecoder::Define(int code, int prefix) {
  generation_of_[code] = generation_;
  table_[code].prefix = static_cast<int16_t>(prefix);
}

bool CLzwDecoder::AppendString(int code, std::vector<uint8_t>& pixels) {
  string_.clear();
  // A real string visits each entry at most once; a longer chain is a loop.
  for (int c = code; c >= 0; c = EntryOf(c).prefix) {
    if (string_.size() >= static_cast<size_t>(kTableSize)) return false;
    string_.push_back(EntryOf(c).last);
  }
  pixels.insert(pixels.end(), string_.rbegin(), string_.rend());
  return true;
}

int CLzwDecoder::ReadCode(std::span<const uint8_t> data) {
  // Three bytes from the code's first byte hold any code of up to 12 bits
  // whatever its bit offset; bytes past the data read as 0.
  const size_t at = bit_pos_ / 8;
  uint32_t window = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (at + i < data.size()) window |= static_cast<uint32_t>(data[at + i]) << (8 * i);
  }
  const int code = static_cast<int>((window >> (bit_pos_ % 8)) & ((1u << code_bits_) - 1));
  bit_pos_ += static_cast<size_t>(code_bits_);
  return code;
}

CLzwDecoder::Result CLzwDecoder::Decode(std::span<const uint8_t> data, int min_code_size, size_t max_pixels,
                                        std::vector<uint8_t>& pixels) {
  pixels.clear();
  if (min_code_size < 1 || min_code_size > kMaxCodeBits - 1) return kBadMinimumCodeSize;
  clear_ = 1 << min_code_size;
  const int end = clear_ + 1;
  bit_pos_ = 0;

  auto full = [&] { return pixels.size() >= max_pixels; };
  auto finish = [&](Result r) {
    if (pixels.size() > max_pixels) pixels.resize(max_pixels);
    pixels.shrink_to_fit();
    return r;
  };

  int code = 0;
  int prev = 0;
  for (;;) {
    // A clear code: back to literal codes only and the narrowest code size.
    Reset();
    code_bits_ = min_code_size + 1;
    next_ = clear_ + 2;
    do {
      code = ReadCode(data);
    } while (code == clear_);
    if (code == end) return finish(kOk);
    // The first code after a clear adds no entry.
    if (!AppendString(code, pixels)) return finish(kBadCode);
    if (full()) return finish(kOk);
    // With a minimum code size of 1 the first free code already needs the
    // next width; for larger sizes this never applies here.
    if (next_ == (1 << code_bits_)) ++code_bits_;
    prev = code;
    code = ReadCode(data);
    if (code == clear_) continue;
    if (code == end) return finish(kOk);

    for (;;) {
      if (IsDefined(code)) {
        if (!AppendString(code, pixels)) return finish(kBadCode);
        // The table stops growing when it is full; the encoder must send a
        // clear code to start a new one, and may defer it as long as it likes.
        if (next_ < kTableSize) {
          const uint8_t first_of_code = EntryOf(code).first;
          const uint8_t first_of_prev = EntryOf(prev).first;
          Define(next_, prev);
          table_[next_].last = first_of_code;
          table_[next_].first = first_of_prev;
          ++next_;
        }
      } else {
        // The code being defined by this very step (string of prev plus its
        // own first byte); damaged streams may also name codes beyond it.
        const uint8_t first_of_prev = EntryOf(prev).first;
        if (next_ <= code) next_ = code + 1;
        Define(code, prev);
        table_[code].last = first_of_prev;
        table_[code].first = first_of_prev;
        if (!AppendString(code, pixels)) return finish(kBadCode);
      }
      if (full()) return finish(kOk);
      if (code_bits_ != kMaxCodeBits && next_ == (1 << code_bits_)) ++code_bits_;
      prev = code;
      code = ReadCode(data);
      if (code == end) return finish(kOk);
      if (bit_pos_ / 8 > data.size()) return finish(kDataExhausted);
      if (code == clear_) break;
    }
  }
}

int LzwDecode(std::span<const uint8_t> data, std::vector<uint8_t>& pixels, int min_code_size,
              size_t max_pixels) {
  CLzwDecoder decoder;
  return decoder.Decode(data, min_code_size, max_pixels, pixels);
}

}  // namespace morva
