// Drawing a layer's instance at a frame, dispatched on the layer's kind.
#include "model/character_library.h"
#include "model/image_character.h"
#include "model/layer.h"
#include "model/mascot_character.h"
#include "model/shape_character.h"
#include "model/sprite_character.h"
#include "model/text_character.h"
#include "model/timeline.h"
#include "platform/muldiv.h"

namespace morva {

int CLayer::Draw(Dib& dib, int32_t frame, int zoom, const CFrameXForm& parent, bool plain, bool mascotXForm) {
  return plain ? DrawPlain(dib, frame, zoom, parent, mascotXForm) : DrawTracked(dib, frame, zoom, parent, mascotXForm);
}

int CLayer::DrawTracked(Dib& dib, int32_t frame, int zoom, const CFrameXForm& parent, bool mascotXForm) {
  return DrawInstance(dib, frame, zoom, parent, mascotXForm, true);
}

int CLayer::DrawPlain(Dib& dib, int32_t frame, int zoom, const CFrameXForm& parent, bool mascotXForm) {
  return DrawInstance(dib, frame, zoom, parent, mascotXForm, false);
}

int CLayer::DrawInstance(Dib& dib, int32_t frame, int zoom, const CFrameXForm& parent, bool mascotXForm,
                         bool tracked) {
  CFrameXForm stage;
  if (!GetXFormAtFrame(frame, stage)) {
    if (tracked) drawn_ = 0;
    return 0;
  }
  stage.Compose(parent);
  CFrameXForm screen = stage;
  screen.x = MulDiv(stage.x, zoom, 1000);
  screen.y = MulDiv(stage.y, zoom, 1000);
  screen.scaleX = MulDiv(stage.scaleX, zoom, 1000);
  screen.scaleY = MulDiv(stage.scaleY, zoom, 1000);
  if (tracked) {
    stageDrawn_ = stage;
    screenDrawn_ = screen;
  }
  // The pixels this draw covered; only a tracked draw keeps them.
  Region covered;
  const bool shown = screen.alpha != 0 && screen.hidden == 0;
  const int32_t kind = GetKind();
  switch (kind) {
    case kCharacterImage:
    case kCharacterQas: {
      auto* image = dynamic_cast<CImageCharacter*>(GetCharacter());
      if (!image) break;
      colorTable_.Build(screen.mulRed, screen.mulGreen, screen.mulBlue, screen.addRed, screen.addGreen,
                        screen.addBlue);
      image->SetColorTable(colorTable_.GetTables());
      if (shown) {
        image->DrawXForm(dib, screen.x, screen.y, screen.flip ? -screen.rotation : screen.rotation, screen.skew,
                         screen.scaleX, screen.scaleY, screen.flip, screen.alpha);
        covered = image->GetRegion();
      } else {
        image->SetColorTable(nullptr);
        image->ClearRegion();
      }
      break;
    }
    case kCharacterMascot: {
      auto* mascot = dynamic_cast<CMascotCharacter*>(GetCharacter());
      if (!mascot || !shown) break;
      colorTable_.Build(screen.mulRed, screen.mulGreen, screen.mulBlue, screen.addRed, screen.addGreen,
                        screen.addBlue);
      mascot->SetColorTable(colorTable_.GetTables());
      CMascotPose pose;
      motionRows_.GetPoseAt(pose, frame);
      if (mascotXForm) {
        mascot->DrawXForm(dib, screen, pose, covered);
      } else {
        // On the stage the placement's rotation, x scale and flip turn the
        // whole figure through its pose; y scale and skew are not used.
        CFrameXForm folded = screen;
        ApplyXFormToPose(folded, pose, false);
        mascot->DrawPose(dib, screen.x, screen.y, pose, covered, screen.alpha);
      }
      break;
    }
    case kCharacterText: {
      auto* text = dynamic_cast<CTextCharacter*>(GetCharacter());
      if (!text) break;
      if (shown) {
        text->Draw(dib, screen);
        covered = text->GetRegion();
      }
      break;
    }
    case kCharacterShape: {
      auto* shape = dynamic_cast<CShapeCharacter*>(GetCharacter());
      if (!shape) break;
      if (shown) {
        shape->Draw(dib, screen);
        covered = shape->GetRegion();
      }
      break;
    }
    case kCharacterButton:
    case kCharacterSprite: {
      auto* character = dynamic_cast<CTimelineCharacter*>(GetCharacter());
      if (!shown || !character) break;
      // The character plays frame 0 of its own timeline under the stage
      // transform (composed, not zoomed); mascots inside take it in full.
      character->Draw(dib, stage, zoom, !tracked);
      if (tracked) covered = character->GetRegion();
      break;
    }
    case kCharacterSound:
    case kActionLayerKind:
      if (tracked) drawn_ = 0;
      return 0;
    // A kind without drawing of its own shows nothing and cannot be picked. A layer
    // whose character is gone (kind 0) shows nothing either, and keeps no
    // pixels from an earlier draw that could still be clicked.
    default:
      break;
  }
  if (tracked) {
    region_ = std::move(covered);
    drawn_ = 1;
  }
  return 1;
}

}  // namespace morva
