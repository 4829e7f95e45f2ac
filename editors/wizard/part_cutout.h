#pragma once
// Cutting a mascot part out of the wizard's picture along a region: the part
// gets its own 24-bit picture (the region's bounding box) and an 8-bit mask
// that is opaque inside the region, transparent outside, fades toward the
// joint within the neck radius (so a turned part blends into its parent)
// and is softened along its border.

#include <cstdint>

#include "platform/dib.h"
#include "platform/geometry.h"
#include "platform/region.h"

namespace morva {

// `joint` comes in picture coordinates and goes out relative to the
// region's (unclipped) bounding box. The box is clipped to the picture;
// false, with nothing made, when nothing of it is left.
bool CutOutPartWithAlpha(const Dib& source, const Region& region, POINT& joint, Dib& dib, AlphaMask& mask, int r);

class CImageCharacter;

// Cuts a part and hands it to `image`: the joint becomes its registration
// point and r is kept with it as its neck radius. False, image unchanged,
// when nothing of the region lies on the picture.
bool CutOutPartInto(CImageCharacter& image, const Dib& source, const Region& region, POINT joint, int r,
                    COLORREF transparent);

// The soft edge: every opaque byte (255) near transparent ones (0, or
// outside the mask) loses opacity by how close they are, down to 30.
void FeatherAlphaMask(AlphaMask& mask);

}  // namespace morva
