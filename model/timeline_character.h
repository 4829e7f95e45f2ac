#pragma once
// A character that plays a timeline of its own (the base of the sprite and
// the button): it keeps the timeline, its drawing, bounds, copying, renaming
// and document form; the kinds differ only in type, owner kind and property
// text.

#include <cstdint>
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

}  // namespace morva
