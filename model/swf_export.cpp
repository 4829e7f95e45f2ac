// The export passes: fonts, sounds, definitions and the frame-by-frame
// display list of one timeline.
#include "model/swf_export.h"

#include <algorithm>

#include "model/character.h"
#include "model/character_library.h"
#include "model/layer.h"
#include "model/sound_character.h"
#include "model/text_character.h"
#include "model/timeline.h"
#include "swf/swf_definitions.h"
#include "swf/swf_tags.h"

namespace morva {

namespace {

constexpr int kMaxSwfId = 0xFFFF;

bool IsTimelineKind(int32_t kind) { return kind == kCharacterButton || kind == kCharacterSprite; }

// Walks the embedded timeline of a button or sprite layer unless it is
// already being walked further out.
template <typename Walk>
void WalkEmbedded(const CLayer& layer, std::vector<const CTimeline*>& path, Walk walk) {
  const CCharacter* character = layer.GetCharacter();
  const CTimeline* inner = character ? character->GetEmbeddedTimeline() : nullptr;
  if (!inner || std::find(path.begin(), path.end(), inner) != path.end()) return;
  walk(inner, path);
}

}  // namespace

// ---- Fonts -----------------------------------------------------------------

CSwfFontCollection::CSwfFontCollection() = default;
CSwfFontCollection::~CSwfFontCollection() = default;

void CSwfFontCollection::CollectFonts(const CTimeline* timeline) {
  std::vector<const CTimeline*> path;
  Collect(timeline, path);
}

void CSwfFontCollection::Collect(const CTimeline* timeline, std::vector<const CTimeline*>& path) {
  if (!timeline) return;
  path.push_back(timeline);
  // Hidden layers count too: a script may show them.
  for (int i = 0; i < timeline->GetLayerCount(); ++i) {
    const CLayer* layer = timeline->GetLayer(i);
    const int32_t kind = layer->GetKind();
    if (kind == kCharacterText) {
      if (const auto* text = dynamic_cast<const CTextCharacter*>(layer->GetCharacter())) {
        AddText(text->GetFont(), text->GetCodeString());
      }
    } else if (IsTimelineKind(kind)) {
      WalkEmbedded(*layer, path, [this](const CTimeline* t, auto& p) { Collect(t, p); });
    }
  }
  path.pop_back();
}

void CSwfFontCollection::AddText(const LogFont& lf, const std::string& text) {
  CSwfDefineFont2Tag* font = nullptr;
  for (const auto& f : fonts_) {
    if (f->IsSameFont(lf)) {
      font = f.get();
      break;
    }
  }
  if (!font) {
    if (nextId_ <= 0 || nextId_ > kMaxSwfId) throw SwfOutputError(kMsgSwfRecordTooLarge);
    fonts_.push_back(std::make_unique<CSwfDefineFont2Tag>(lf));
    font = fonts_.back().get();
    font->id = static_cast<uint16_t>(nextId_++);
  }
  font->AddTextGlyphs(text);
}

int CSwfFontCollection::WriteAll(Archive& ar) {
  for (const auto& f : fonts_) f->Write(ar);
  return nextId_;
}

const CSwfDefineFont2Tag* CSwfFontCollection::FindFontTag(const LogFont& lf) const {
  for (const auto& f : fonts_) {
    if (f->IsSameFont(lf)) return f.get();
  }
  return nullptr;
}

int CSwfFontCollection::FindFont(const LogFont& lf, std::vector<uint32_t>& codes) const {
  codes.clear();
  const CSwfDefineFont2Tag* font = FindFontTag(lf);
  if (!font) return 0;
  font->GetGlyphCodes(codes);
  return font->id;
}

// ---- Sounds ----------------------------------------------------------------

CSwfSoundCollection::CSwfSoundCollection() = default;
CSwfSoundCollection::~CSwfSoundCollection() = default;

void CSwfSoundCollection::CollectSounds(const CTimeline* timeline) {
  std::vector<const CTimeline*> path;
  Collect(timeline, path);
}

void CSwfSoundCollection::Collect(const CTimeline* timeline, std::vector<const CTimeline*>& path) {
  if (!timeline) return;
  path.push_back(timeline);
  for (int i = 0; i < timeline->GetLayerCount(); ++i) {
    const CLayer* layer = timeline->GetLayer(i);
    const int32_t kind = layer->GetKind();
    if (kind == kCharacterSound) {
      if (const auto* sound = dynamic_cast<const CSoundCharacter*>(layer->GetCharacter())) {
        if (!sound->GetFileName().empty()) AddSoundFile(sound->GetFileName());
      }
    } else if (IsTimelineKind(kind)) {
      WalkEmbedded(*layer, path, [this](const CTimeline* t, auto& p) { Collect(t, p); });
    }
  }
  path.pop_back();
}

void CSwfSoundCollection::AddSoundFile(const std::string& path) {
  if (FindSound(path) != 0) return;
  Mp3Info info{};
  CMp3Analyzer analyzer(path);
  if (!analyzer.AnalyzeMp3File(info)) return;
  AddSoundFile(path, info);
}

void CSwfSoundCollection::AddSoundFile(const std::string& path, const Mp3Info& info) {
  if (FindSound(path) != 0) return;
  auto sound = std::make_unique<CSwfDefineSoundTag>(path);
  if (!sound->Load(info)) return;
  if (nextId_ <= 0 || nextId_ > kMaxSwfId) throw SwfOutputError(kMsgSwfRecordTooLarge);
  sound->id = static_cast<uint16_t>(nextId_++);
  sounds_.push_back(std::move(sound));
}

int CSwfSoundCollection::WriteNew(Archive& ar) {
  for (size_t i = static_cast<size_t>(lastWritten_ + 1); i < sounds_.size(); ++i) {
    sounds_[i]->Write(ar);
    lastWritten_ = static_cast<int>(i);
  }
  return nextId_;
}

int CSwfSoundCollection::FindSound(const std::string& path) const {
  for (const auto& s : sounds_) {
    if (s->IsFile(path)) return s->id;
  }
  return 0;
}

// ---- Definitions -----------------------------------------------------------

bool CSwfCharacterDictionary::IsWritten(int32_t libraryId) const {
  return std::find(written_.begin(), written_.end(), libraryId) != written_.end();
}

uint16_t CSwfCharacterDictionary::GetSwfId(int32_t libraryId) const {
  const auto it = std::find(written_.begin(), written_.end(), libraryId);
  return it == written_.end() ? 0 : swfIds_[static_cast<size_t>(it - written_.begin())];
}

void CSwfCharacterDictionary::Record(int32_t libraryId, uint16_t swfId) {
  written_.push_back(libraryId);
  swfIds_.push_back(swfId);
}

bool CSwfCharacterDictionary::IsInProgress(int32_t libraryId) const {
  return std::find(inProgress_.begin(), inProgress_.end(), libraryId) != inProgress_.end();
}

int CSwfCharacterDictionary::WriteCharacters(const CTimeline* timeline, CSwfFontCollection* fonts,
                                             CSwfSoundCollection* sounds, Archive& ar) {
  if (ar.IsLoading() || !timeline || !library_) return nextId_;
  for (int i = 0; i < timeline->GetLayerCount(); ++i) {
    const CLayer* layer = timeline->GetLayer(i);
    if (!layer->IsVisible()) continue;
    const int32_t libraryId = layer->GetCharacterId();
    const int32_t kind = layer->GetKind();
    if (kind == kActionLayerKind || kind == kCharacterNone) continue;
    if (IsWritten(libraryId) || IsInProgress(libraryId)) continue;
    CCharacter* character = library_->FindById(libraryId);
    if (!character) continue;

    if (kind == kCharacterSound) {
      const auto* sound = dynamic_cast<const CSoundCharacter*>(character);
      const int id = sound && sounds ? sounds->FindSound(sound->GetFileName()) : 0;
      if (id != 0) Record(libraryId, static_cast<uint16_t>(id));
      continue;
    }
    if (IsTimelineKind(kind)) {
      // Everything the button or sprite shows is defined before it; its
      // own use inside itself is left out.
      inProgress_.push_back(libraryId);
      WriteCharacters(character->GetEmbeddedTimeline(), fonts, sounds, ar);
      inProgress_.pop_back();
    }
    if (nextId_ <= 0 || nextId_ > kMaxSwfId) throw SwfOutputError(kMsgSwfRecordTooLarge);
    const auto n = static_cast<uint16_t>(nextId_);
    SwfOutputContext context;
    context.jpegQuality = jpegQuality_;
    context.fonts = fonts;
    context.dictionary = this;
    inProgress_.push_back(libraryId);
    const int used = character->WriteSwfDefinition(n, ar, context);
    inProgress_.pop_back();
    // A definition that could not be written takes no id, so no instance
    // shows the next character in its place.
    if (used <= 0) {
      Record(libraryId, 0);
      continue;
    }
    if (nextId_ + used - 1 > kMaxSwfId) throw SwfOutputError(kMsgSwfRecordTooLarge);
    Record(libraryId, n);
    nextId_ += used;
  }
  return nextId_;
}

// ---- Frames ----------------------------------------------------------------

CSwfFrameWriter::CSwfFrameWriter(CTimeline* timeline, const CSwfCharacterDictionary* dictionary)
    : timeline_(timeline), dictionary_(dictionary) {}

CSwfFrameWriter::~CSwfFrameWriter() {
  if (!timeline_) return;
  for (int i = 0; i < timeline_->GetLayerCount(); ++i) timeline_->GetLayer(i)->FreeSwfExportState();
}

void CSwfFrameWriter::AssignDepths() {
  const int count = timeline_ ? timeline_->GetLayerCount() : 0;
  baseDepths_.assign(static_cast<size_t>(count), 0);
  placed_.assign(static_cast<size_t>(count), 0);
  for (int i = count - 1; i >= 0; --i) {
    CLayer* layer = timeline_->GetLayer(i);
    const int d = layer->GetSwfDepthCount();
    layer->AllocSwfExportState(d);
    if (d <= 0) continue;
    // Depths are 16-bit; a wrapped one would stack instances on each other.
    if (nextDepth_ + d - 1 > 0xFFFF) throw SwfOutputError(kMsgSwfRecordTooLarge);
    baseDepths_[static_cast<size_t>(i)] = static_cast<uint16_t>(nextDepth_);
    nextDepth_ += d;
  }
}

uint16_t CSwfFrameWriter::LayerSwfId(int layerIndex) const {
  const CLayer* layer = timeline_->GetLayer(layerIndex);
  if (layer->GetCharacterId() == -1) return 0;
  return dictionary_ ? dictionary_->GetSwfId(layer->GetCharacterId()) : 0;
}

void CSwfFrameWriter::WriteFrame(int32_t frame, Archive& ar) {
  const int label = timeline_->FindLabelAtFrame(frame);
  if (label >= 0) CSwfFrameLabelTag(timeline_->GetLabelName(label)).Write(ar);
  for (int i = 0; i < timeline_->GetLayerCount(); ++i) {
    CLayer* layer = timeline_->GetLayer(i);
    if (!layer->IsVisible()) continue;
    const uint16_t swfId = LayerSwfId(i);
    if (swfId == 0 && layer->GetCharacterId() != -1) continue;
    const auto index = static_cast<size_t>(i);
    placed_[index] = static_cast<uint8_t>(layer->WriteFrameToSwf(frame, swfId, baseDepths_[index], placed_[index], ar));
  }
}

void CSwfFrameWriter::RemoveAll(Archive& ar) {
  for (int i = 0; i < timeline_->GetLayerCount(); ++i) {
    const auto index = static_cast<size_t>(i);
    if (placed_[index]) timeline_->GetLayer(i)->WriteRemoveToSwf(baseDepths_[index], ar);
  }
}

void CSwfFrameWriter::WriteButtonRecords(CSwfDefineButton2Tag& button, CSwfDefineButtonSoundTag& buttonSound) {
  for (int i = 0; i < timeline_->GetLayerCount(); ++i) {
    CLayer* layer = timeline_->GetLayer(i);
    if (!layer->IsVisible()) continue;
    const uint16_t swfId = LayerSwfId(i);
    if (swfId == 0 && layer->GetCharacterId() != -1) continue;
    layer->MakeButtonRecords(button, buttonSound, swfId, baseDepths_[static_cast<size_t>(i)]);
  }
}

}  // namespace morva
