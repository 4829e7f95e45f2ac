#include "model/timeline_character.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "model/character_library.h"
#include "platform/cp932.h"
#include "platform/messages.h"

namespace morva {

CTimelineCharacter::CTimelineCharacter(CCharacterLibrary* library, int32_t ownerKind) {
  timeline_.SetOwnerKind(ownerKind);
  timeline_.SetOwnerCharacter(this);
  timeline_.SetLibrary(library);
}

void CTimelineCharacter::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    const size_t block = StoreRecordHead(ar);
    timeline_.Serialize(ar);
    ar.EndBlock(block);
    return;
  }
  // The timeline reads into its own locals before it changes; the name
  // waits for it, so a damaged record leaves the character as it was.
  const std::string newName = LoadRecordHead(ar);
  timeline_.Serialize(ar);
  name_ = newName;
}

void CTimelineCharacter::SetName(const std::string& name) {
  timeline_.SetName(name);
  CCharacter::SetName(name);
  MessageCore::Instance().SendToMainFrame(UWM_REFRESH_EDIT_TARGET_NAMES);
}

void CTimelineCharacter::OnLoadedIntoLibrary() { TakeFirstUndoSnapshot(); }

void CTimelineCharacter::TakeFirstUndoSnapshot() {
  // The timeline of a character read from a document records its first
  // state, so the first edit can be undone back to the loaded document.
  timeline_.PushUndoSnapshot();
}

RECT CTimelineCharacter::GetBounds() const {
  // The bounds of a sprite include those of the sprites it shows; one that
  // shows itself (directly or further down) counts as empty there instead
  // of asking itself again.
  static std::vector<const CTimelineCharacter*> asking;
  RECT r{0, 0, 0, 0};
  if (std::find(asking.begin(), asking.end(), this) != asking.end() ||
      asking.size() >= static_cast<size_t>(Archive::kMaxNesting)) {
    return r;
  }
  asking.push_back(this);
  const bool shown = timeline_.GetBoundsAtFrame(0, r);
  asking.pop_back();
  return shown ? r : RECT{0, 0, 0, 0};
}

void CTimelineCharacter::Draw(Dib& dib, const CFrameXForm& parent, int zoom, bool plain) {
  // Checked before the instance's transform is handed over: a timeline
  // already being drawn further out must keep its own.
  if (!timeline_.CanStartDrawing()) {
    if (!plain) region_.Clear();
    return;
  }
  const CFrameXForm savedXForm = *timeline_.GetBaseXForm();
  const int32_t savedFrame = timeline_.GetCurrentFrame();
  timeline_.SetBaseXForm(parent);
  // Frame 0: a button's UP state, a sprite's first frame.
  timeline_.SetCurrentFrame(0);
  timeline_.DrawFrame(dib, zoom, plain, true);
  if (plain) {
    timeline_.SetBaseXForm(savedXForm);
    timeline_.SetCurrentFrame(savedFrame);
  } else {
    region_ = timeline_.GetRegion();
  }
}

void CTimelineCharacter::CopyFrom(const CTimelineCharacter& other) {
  region_ = other.region_;
  // The copy replaces the layers; it does not add to them.
  while (timeline_.GetLayerCount() > 0) timeline_.RemoveLayer(timeline_.GetLayerCount() - 1);
  timeline_.Copy(other.timeline_);
  timeline_.SetOwnerCharacter(this);
}

}  // namespace morva
