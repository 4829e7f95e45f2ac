#pragma once
// The document file (".mrv"): the header "MORVAQS" with version 1, then the
// movie body. Saving writes a temporary file beside the target and renames it
// over the target, so a failed save never damages the previous file.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/archive.h"

namespace morva {

class CMovie;

inline constexpr char kDocumentMagic[] = "MORVAQS";
inline constexpr uint16_t kDocumentVersion = 1;

inline constexpr const char* kMsgNotDocument = "このファイルはMorva Flash Builder Documentではありません。";
inline constexpr const char* kMsgNewerVersion =
    "このファイルは新しいバージョンのMorva Flash Builderで作成されています。\n"
    "このファイルを読み込むには、最新バージョンのMorva Flash Builderが必要です。";
inline constexpr const char* kMsgReadOnly =
    "%s\nこのファイルには読み取り専用属性が設定されています。\n別のファイル名を使用してください。";

// Storing: writes the magic and the version. Loading: checks them and
// returns the version; a wrong magic or version throws DamagedError with the
// program's message (kNotDocument, kNewerVersion).
uint16_t SerializeDocumentHeader(Archive& ar);

std::vector<uint8_t> WriteDocumentBytes(CMovie& movie);
// A new movie read from the bytes; throws DamagedError when they are refused.
std::unique_ptr<CMovie> ReadDocumentBytes(std::span<const uint8_t> bytes);

// Files. Errors are thrown as DamagedError (content) or std::system_error
// (the file system); the previous file is untouched by a failed save.
void SaveDocumentFile(const std::string& path, CMovie& movie);
std::unique_ptr<CMovie> LoadDocumentFile(const std::string& path);

}  // namespace morva
