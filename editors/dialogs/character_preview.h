#pragma once
// Draws a library character centred and fitted into a preview canvas, with
// an optional colour effect, as the dialogs that change an instance's look
// show it before and after.

#include <cstdint>

namespace morva {

class CCharacterLibrary;
class CFrameXForm;
class CPreviewCanvas;

// Fills the canvas with its background and draws character `id` scaled so
// its bounds fit the canvas, centred. Only the colour terms of `colour` are
// used. Kinds without a box (text, sound) draw nothing; false then.
bool DrawCharacterPreview(CPreviewCanvas& canvas, CCharacterLibrary* library, int32_t id, const CFrameXForm& colour);

}  // namespace morva
