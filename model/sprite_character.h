#pragma once
// Characters that play a timeline of their own: the SPRITE (a movie clip,
// any number of frames played in a loop) and the BUTTON (frames 0 to 3 are
// its UP, OVER, DOWN and HIT states). Both keep the timeline, its drawing,
// bounds, copying, renaming and document form in CTimelineCharacter; only
// the type, the owner kind and the property text differ.

#include <cstdint>
#include <memory>
#include <string>

#include "model/character.h"
#include "model/frame_xform.h"
#include "model/timeline.h"
#include "platform/archive.h"
#include "platform/dib.h"
#include "platform/geometry.h"
#include "platform/region.h"

namespace morva {

class CTimelineCharacter : public CCharacter {
 public:
  // The timeline resolves its layers' ids through `library`, is owned by
  // this character and has the given owner kind.
  CTimelineCharacter(CCharacterLibrary* library, int32_t ownerKind);

  // Name, then a block holding the timeline's document form. Loading reads
  // into a fresh timeline first: a damaged record changes nothing.
  void Serialize(Archive& ar) override;
  // The timeline takes the name as given, the character the trimmed name;
  // then the edit-target list in the main window is told to show it.
  void SetName(const std::string& name) override;
  void OnLoadedIntoLibrary() override;
  CTimeline* GetEmbeddedTimeline() override { return &timeline_; }

  CTimeline* GetTimeline() { return &timeline_; }
  const CTimeline* GetTimeline() const { return &timeline_; }
  // The bounds of what frame 0 shows, all zero when it shows nothing.
  RECT GetBounds() const;

  // Draws frame 0 of the timeline under the parent transform (the stage
  // transform of the instance, not zoomed) at zoom per mille, mascots inside
  // taking that transform in full. A plain draw leaves the timeline's base
  // transform and frame as they were; a tracked draw keeps them (they are the
  // origin the stage uses when the character becomes the edit target) and
  // keeps the pixels drawn as the character's region. A timeline already
  // being drawn further out (a sprite shown inside itself) draws nothing.
  void Draw(Dib& dib, const CFrameXForm& parent, int zoom, bool plain);
  const Region& GetRegion() const { return region_; }

  // Copies the other character's region and timeline; the timeline then
  // belongs to this character.
  void CopyFrom(const CTimelineCharacter& other);

  // Instances carry the layer's name, by which scripts address them.
  void WriteSwfPlaceObject(const CFrameXForm& xform, const std::string& instanceName, uint32_t mask, uint16_t id,
                           uint16_t depth, int move, Archive& ar) override;

 private:
  // The loaded timeline's first undo snapshot.
  void TakeFirstUndoSnapshot();

  Region region_;
  CTimeline timeline_;
};

class CSpriteCharacter : public CTimelineCharacter {
 public:
  explicit CSpriteCharacter(CCharacterLibrary& library);
  // A sprite playing a copy of `source` (layers, labels, name, library) with
  // every instance moved by (dx, dy).
  CSpriteCharacter(const CTimeline& source, int dx, int dy);

  int32_t GetType() const override { return kCharacterSprite; }
  std::string GetPropertyText() const override;
  // A DefineSprite of id firstId holding every frame of the timeline, whose
  // characters the context's dictionary has defined; uses one id.
  int WriteSwfDefinition(uint16_t firstId, Archive& ar, const SwfOutputContext& context) override;
};

// A sprite made from a whole scene: the centre of the movie's stage becomes
// the sprite's origin, and all frames, layers and labels are kept.
std::unique_ptr<CSpriteCharacter> MakeSpriteFromScene(const CTimeline& scene, int movieWidth, int movieHeight);

}  // namespace morva
