#pragma once
// Settings of the SWF output in progress that reach the character writers.
// Previews use the defaults; a published movie takes them from its output
// options.

namespace morva {

// JPEG quality of pictures in previews and whenever no output options apply.
inline constexpr int kPreviewJpegQuality = 80;

struct SwfOutputContext {
  int jpegQuality = kPreviewJpegQuality;  // 1..100
};

}  // namespace morva
