#pragma once
// The SOUND character: an MP3 sound. The document holds the MP3 bytes; while
// the program runs the sound works from a copy of them, its working copy, in
// the per-user "temp" folder. The dialogs play that copy, the SWF writer reads
// it for DefineSound, and saving writes it back into the document. The file
// lives as long as the character.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/character.h"
#include "model/keyframe_sound_info.h"
#include "model/mp3_analyser.h"
#include "platform/archive.h"

namespace morva {

inline constexpr const char* kMsgSoundNotLoaded = "ロードされていません。";
inline constexpr const char* kMsgSoundCannotOpen = "サウンドファイルを開くことができません。";

class CSoundCharacter : public CCharacter {
 public:
  CSoundCharacter() = default;
  // Deletes the working copy; only a file in the sound work folder is ever
  // deleted, so a path attached from elsewhere can never cost the user a file.
  ~CSoundCharacter() override;

  // Name, then a block: extension ("mp3", or "" when the working copy cannot
  // be read), u32 byte count, the MP3 bytes. Loading writes the bytes to a new
  // working copy and analyses it; a damaged record throws DamagedError before
  // any file is made.
  void Serialize(Archive& ar) override;
  int32_t GetType() const override { return kCharacterSound; }

  // Makes `path` the working copy and analyses it. False, with no working
  // copy and the analysis zeroed, when the file is missing or cannot be
  // analysed; an empty path or a missing file changes nothing at all.
  bool AttachFile(const std::string& path);
  // The working copy exists and holds frames, samples and a sample rate.
  bool IsLoaded() const;
  // Loaded, at a rate SWF can carry (5512, 11025, 22050, 44100 Hz) and with a
  // known channel mode.
  bool IsSupportedFormat() const;
  std::string GetFileName() const { return path_; }
  const Mp3Info& GetMp3Info() const { return info_; }
  int32_t GetAnalysisResult() const { return result_; }

  // Copies the other sound's working copy beside it, named with the first
  // free number ("x.mp3" gives "x1.mp3", "x2.mp3", ...), and its analysis.
  // On failure this sound has no working copy.
  void CopyFrom(const CSoundCharacter& other);

  // The description the sound dialogs show (UTF-8, lines end in "\r\n").
  std::string GetInfoText() const;

  // StartSound for a sound keyframe. In and out points are kept in the
  // sound's own samples and become 44.1 kHz samples in the SWF.
  void WriteSwfStartSound(const CKeyframeSoundInfo& info, uint16_t soundId, Archive& ar) const;

  // The folder working copies are made in: the per-user "temp" folder unless
  // set (tests set a folder of their own; "" returns to the default).
  static void SetWorkFolder(const std::string& folder);
  static std::string GetWorkFolder();

  // A file name stem made from a character name (Shift-JIS bytes): UTF-8,
  // with no '/', NUL, "..", no leading '.', not empty and short enough for a
  // file name with a number and an extension behind it.
  static std::string MakeSafeFileStem(std::string_view cp932_name);
  // A new working copy holding `bytes`, named after a character name in the
  // work folder: <stem><extension>, or <stem>1<extension>, ... when taken.
  // Made exclusively; "" when no file could be made and written.
  static std::string CreateWorkingCopy(std::string_view cp932_name, const std::string& extension,
                                       std::span<const uint8_t> bytes);

 private:
  // Deletes the working copy (when it lies in the work folder) and forgets it.
  void ReleaseWorkingCopy();
  void Clear();
  void Store(Archive& ar);
  void Load(Archive& ar);

  Mp3Info info_;
  int32_t result_ = 0;
  std::string path_;  // the working copy's full path; "" when none
};

}  // namespace morva
