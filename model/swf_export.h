#pragma once
// The passes that turn timelines into a movie's tags. Each lives for one
// export and hands out SWF character ids, unique in the file:
//  - CSwfFontCollection: one DefineFont2 per distinct font of the text
//    characters anywhere in the chosen scenes (hidden layers included);
//  - CSwfSoundCollection: one DefineSound per distinct sound file;
//  - CSwfCharacterDictionary: every other definition, written once before
//    its first use, with the SWF id it received;
//  - CSwfFrameWriter: one timeline's display-list changes, frame by frame,
//    at fixed depths.
// Button and sprite timelines are walked recursively; a timeline that
// contains itself (only a damaged or crafted document has one) is walked
// once and its inner use is left out.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/mp3_analyser.h"
#include "model/swf_output_context.h"
#include "platform/archive.h"
#include "platform/font_service.h"

namespace morva {

class CCharacter;
class CCharacterLibrary;
class CSwfDefineButton2Tag;
class CSwfDefineButtonSoundTag;
class CSwfDefineFont2Tag;
class CSwfDefineSoundTag;
class CTimeline;

class CSwfFontCollection {
 public:
  CSwfFontCollection();
  ~CSwfFontCollection();
  CSwfFontCollection(const CSwfFontCollection&) = delete;
  CSwfFontCollection& operator=(const CSwfFontCollection&) = delete;

  void SetNextId(int id) { nextId_ = id; }
  int GetNextId() const { return nextId_; }
  // Adds the text of every text character of the timeline, walking into
  // buttons and sprites.
  void CollectFonts(const CTimeline* timeline);
  // The record of the font (byte-equal) gets the text's glyphs; a new font
  // takes the next free id.
  void AddText(const LogFont& lf, const std::string& text);
  // Writes every record in order of creation; returns the next free id.
  int WriteAll(Archive& ar);
  // The font's SWF id and sorted codes; 0 and no codes when there is none.
  int FindFont(const LogFont& lf, std::vector<uint32_t>& codes) const;
  const CSwfDefineFont2Tag* FindFontTag(const LogFont& lf) const;
  int GetFontCount() const { return static_cast<int>(fonts_.size()); }

 private:
  void Collect(const CTimeline* timeline, std::vector<const CTimeline*>& path);

  std::vector<std::unique_ptr<CSwfDefineFont2Tag>> fonts_;
  int nextId_ = 0;
};

class CSwfSoundCollection {
 public:
  CSwfSoundCollection();
  ~CSwfSoundCollection();
  CSwfSoundCollection(const CSwfSoundCollection&) = delete;
  CSwfSoundCollection& operator=(const CSwfSoundCollection&) = delete;

  void SetNextId(int id) { nextId_ = id; }
  int GetNextId() const { return nextId_; }
  // Adds the working copy of every sound character of the timeline, walking
  // into buttons and sprites.
  void CollectSounds(const CTimeline* timeline);
  // A path already held is enough. Otherwise the file is analysed; one in a
  // form SWF can carry takes the next free id, any other is dropped and its
  // layers are never written.
  void AddSoundFile(const std::string& path);
  // The same with an analysis already made of that file.
  void AddSoundFile(const std::string& path, const Mp3Info& info);
  // Writes the records added since the last call; returns the next free id.
  int WriteNew(Archive& ar);
  // The sound's SWF id, 0 when the file is not held.
  int FindSound(const std::string& path) const;
  int GetSoundCount() const { return static_cast<int>(sounds_.size()); }

 private:
  void Collect(const CTimeline* timeline, std::vector<const CTimeline*>& path);

  std::vector<std::unique_ptr<CSwfDefineSoundTag>> sounds_;
  int lastWritten_ = -1;
  int nextId_ = 0;
};

class CSwfCharacterDictionary {
 public:
  explicit CSwfCharacterDictionary(const CCharacterLibrary* library) : library_(library) {}

  void SetNextId(int id) { nextId_ = id; }
  int GetNextId() const { return nextId_; }
  void SetJpegQuality(int quality) { jpegQuality_ = quality; }
  bool IsWritten(int32_t libraryId) const;
  // The SWF id of the character's definition; 0 when it was not written or
  // could not be (its instances are then left out).
  uint16_t GetSwfId(int32_t libraryId) const;
  // Writes the definitions the timeline's visible layers need that are not
  // written yet, button and sprite contents before the button or sprite;
  // returns the next free id. Ids beyond 65535 throw SwfOutputError.
  int WriteCharacters(const CTimeline* timeline, CSwfFontCollection* fonts, CSwfSoundCollection* sounds, Archive& ar);

 private:
  void Record(int32_t libraryId, uint16_t swfId);
  bool IsInProgress(int32_t libraryId) const;

  const CCharacterLibrary* library_;
  std::vector<int32_t> written_;
  std::vector<uint16_t> swfIds_;
  // Buttons and sprites whose contents are being written, innermost last.
  std::vector<int32_t> inProgress_;
  int nextId_ = 0;
  int jpegQuality_ = kPreviewJpegQuality;
};

class CSwfFrameWriter {
 public:
  CSwfFrameWriter(CTimeline* timeline, const CSwfCharacterDictionary* dictionary);
  // Frees the layers' export state.
  ~CSwfFrameWriter();
  CSwfFrameWriter(const CSwfFrameWriter&) = delete;
  CSwfFrameWriter& operator=(const CSwfFrameWriter&) = delete;

  // Depths from the last layer (deepest, from 1 up) to the first; must come
  // before the other calls. More than 65535 depths throw SwfOutputError.
  void AssignDepths();
  // The frame's label, then every visible layer's display-list changes,
  // sound starts and actions. The ShowFrame is the caller's.
  void WriteFrame(int32_t frame, Archive& ar);
  // Takes every placed instance off the display list.
  void RemoveAll(Archive& ar);
  // Every visible layer's button records, conditions and state sounds.
  void WriteButtonRecords(CSwfDefineButton2Tag& button, CSwfDefineButtonSoundTag& buttonSound);

  uint16_t GetBaseDepth(int layerIndex) const { return baseDepths_.at(static_cast<size_t>(layerIndex)); }
  int GetNextDepth() const { return nextDepth_; }

 private:
  uint16_t LayerSwfId(int layerIndex) const;

  CTimeline* timeline_;
  const CSwfCharacterDictionary* dictionary_;
  int nextDepth_ = 1;
  std::vector<uint16_t> baseDepths_;
  std::vector<uint8_t> placed_;
};

}  // namespace morva
