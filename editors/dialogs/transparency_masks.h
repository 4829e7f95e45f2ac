#pragma once
// The soft-edged transparency shapes of the transparency effect dialog, as
// masks of a picture's size (255 opaque, 0 transparent, rows bottom-up and
// unpadded): rectangle, diamond, ellipse, circle and heart, from a size and
// a blur position (each 0..256), optionally inverted. Plain C++.

#include <cstdint>
#include <functional>
#include <vector>

namespace morva {

enum class TransparencyShape { kRectangle = 0, kDiamond = 1, kEllipse = 2, kCircle = 3, kHeart = 4 };

// Steps between the heart's concentric passes: coarse while the person
// edits, one level per pass for the stored mask.
inline constexpr int kHeartPreviewStep = 25;
inline constexpr int kHeartFinalStep = 1;

// Fills `mask` (w * h bytes) with the shape. `progress` (may be empty) gets
// the percentage done of a heart's passes.
void BuildTransparencyMask(std::vector<uint8_t>& mask, int w, int h, TransparencyShape shape, int size, int blur,
                           bool invert, int heart_step = kHeartPreviewStep,
                           const std::function<void(int)>& progress = {});

// The kept picture mask combined with the shape: (shape * picture) >> 8.
void CombineMasks(const std::vector<uint8_t>& shape, const std::vector<uint8_t>& picture, std::vector<uint8_t>& out);

}  // namespace morva
