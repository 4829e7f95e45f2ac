#pragma once
// The action-script package character: a block of finished SWF tags built
// outside the program (definitions and their scripts), delivered in a ".qas"
// package file with a preview picture and a description. On the stage it
// shows the preview, held in its image part; in the movie its tag bytes are
// written as they are except for their character ids, which move into the
// movie's id space, and its instances place the last of those ids.
//
// Package file (little-endian):
//   "MORVAPKG", u16 version 1, u32 tag byte count S, u32 write start,
//   u32 write length, u16 ids used K, the id offsets (count, then u32 each),
//   the expected ids (count, then u16 each), S tag bytes, u32 PNG byte count
//   and the PNG preview, the description as an archive string.
// Counts are a u16, or 0xFFFF followed by a u32 when 0xFFFF or more.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/image_character.h"
#include "platform/archive.h"

namespace morva {

inline constexpr char kQasMagic[] = "MORVAPKG";
inline constexpr uint16_t kQasVersion = 1;

inline constexpr const char* kMsgQasReadFailed = "アクションスクリプトパッケージの読込に失敗しました。";
inline constexpr const char* kMsgQasNotPackage = "不正なアクションスクリプトパッケージを読み込もうとしました。";
inline constexpr const char* kMsgQasNewerVersion =
    "新しいバージョンのアクションスクリプトパッケージを読み込もうとしました。最新バージョンのMorva Flash Builderが必要です。";
inline constexpr const char* kMsgQasBadPlace = "アクションスクリプトパッケージに不正な箇所を発見しました。";
inline constexpr const char* kMsgQasNoPreview = "アクションスクリプトパッケージのPNGセクションの読み込みに失敗しました。";

class CQasCharacter : public CImageCharacter {
 public:
  CQasCharacter() = default;

  int32_t GetType() const override { return kCharacterQas; }
  // Name, then a block: the image part's own complete record, the tag bytes
  // with their count, write start and length, ids used, the id offsets and
  // expected ids, the description. A record whose offsets, write range or
  // ids do not fit its tag bytes is refused as damaged (DamagedError) and
  // changes nothing.
  void Serialize(Archive& ar) override;
  std::string GetPropertyText() const override;

  // Reads a package file. Every refused file throws DamagedError carrying
  // the message for the user and leaves the character as it was.
  void LoadPackage(const std::string& path);
  void LoadPackageBytes(std::span<const uint8_t> bytes);

  bool HasPreview() const { return HasBitmap(); }
  // The placed character's distance from the first id the package gets.
  int GetPlacedIdOffset() const { return idsUsed_ - 1; }
  uint16_t GetIdsUsed() const { return idsUsed_; }
  const std::vector<uint8_t>& GetTagBytes() const { return tags_; }
  int32_t GetWriteStart() const { return writeStart_; }
  int32_t GetWriteLength() const { return writeLength_; }
  const std::vector<uint32_t>& GetIdOffsets() const { return idOffsets_; }
  const std::vector<uint16_t>& GetIdValues() const { return idValues_; }
  const std::string& GetDescription() const { return description_; }

  // The bytes the movie receives when the package's first id is `firstId`:
  // the write range of the tag bytes with the package's ids 1 .. K turned
  // into firstId .. firstId + K - 1. Nothing when those ids do not fit the
  // 16-bit id space.
  std::optional<std::vector<uint8_t>> RenumberIds(uint32_t firstId) const;
  // Whether the write range holds whole tag records and no End tag. A
  // package file must; a document's package is checked when it is written,
  // so a document holding a damaged one still opens.
  bool WritesWholeTags() const;

  void CopyFrom(const CQasCharacter& other);

  // The renumbered tag bytes; uses the package's ids, none when they do not
  // fit the id space. A write range that is not whole tags stops the movie
  // with SwfOutputError.
  int WriteSwfDefinition(uint16_t firstId, Archive& ar, const SwfOutputContext& context) override;
  // Places the package's last id, with the layer's name.
  void WriteSwfPlaceObject(const CFrameXForm& xform, const std::string& instanceName, uint32_t mask, uint16_t id,
                           uint16_t depth, int move, Archive& ar) override;
  int GetSwfPlacedIdOffset() const override { return idsUsed_ > 0 ? idsUsed_ - 1 : 0; }

 private:
  // The fields a package brings besides its preview; checked as a whole
  // before any of them is taken.
  struct Package {
    std::vector<uint8_t> tags;
    int32_t writeStart = 0;
    int32_t writeLength = 0;
    uint16_t idsUsed = 0;
    std::vector<uint32_t> idOffsets;
    std::vector<uint16_t> idValues;
    std::string description;
  };
  // Offsets (with the byte after them) and the write range inside the tag
  // bytes, one expected id per offset, at least one id and every expected id
  // among the package's own.
  static bool IsConsistent(const Package& p);
  // The tag bytes that reach a movie, none when the range leaves the block.
  std::optional<std::span<const uint8_t>> WriteRange() const;
  void Take(Package p);

  std::vector<uint8_t> tags_;
  int32_t writeStart_ = 0;
  int32_t writeLength_ = 0;
  uint16_t idsUsed_ = 0;
  std::vector<uint32_t> idOffsets_;
  std::vector<uint16_t> idValues_;
  std::string description_;
};

}  // namespace morva
