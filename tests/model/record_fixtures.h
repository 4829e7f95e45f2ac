#pragma once
// Helpers shared by the model record tests: byte fixtures written as hex in
// the test source, and a stand-in character class for the library tests.

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/character.h"
#include "platform/archive.h"

namespace morva::test {

using Bytes = std::vector<uint8_t>;

// "01 00 ff" -> bytes; blanks and '|' separate groups and are ignored.
inline Bytes Hex(std::string_view text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
    const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Zeros(size_t n) { return Bytes(n, 0); }

inline Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The nineteen values of the neutral pose.
inline Bytes NeutralPoseValues() { return Cat({Zeros(68), Hex("e8030000 00000000")}); }

// A character with a small payload of its own, registered under a real type
// code for the duration of a test.
class StubCharacter : public CCharacter {
 public:
  explicit StubCharacter(int32_t type = kCharacterShape, uint32_t payload = 0) : type_(type), payload_(payload) {}
  int32_t GetType() const override { return type_; }
  void Serialize(Archive& ar) override {
    CCharacter::Serialize(ar);
    const size_t block = ar.BeginBlock();
    ar.Xfer(payload_);
    ar.EndBlock(block);
  }
  void OnLoadedIntoLibrary() override { ++loaded_calls; }
  uint32_t payload() const { return payload_; }
  int loaded_calls = 0;

 private:
  int32_t type_;
  uint32_t payload_;
};

template <int32_t kType>
std::unique_ptr<CCharacter> MakeStub(CCharacterLibrary&) {
  return std::make_unique<StubCharacter>(kType);
}

// Registers StubCharacter for SHAPE and SOUND and puts the previous makers back.
class ScopedStubCharacters {
 public:
  ScopedStubCharacters()
      : shape_(RegisterCharacterType(kCharacterShape, &MakeStub<kCharacterShape>)),
        sound_(RegisterCharacterType(kCharacterSound, &MakeStub<kCharacterSound>)) {}
  ~ScopedStubCharacters() {
    RegisterCharacterType(kCharacterShape, shape_);
    RegisterCharacterType(kCharacterSound, sound_);
  }

 private:
  CharacterMaker shape_;
  CharacterMaker sound_;
};

}  // namespace morva::test
