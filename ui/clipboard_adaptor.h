#pragma once
// The desktop clipboard behind the model's clipboard interface: each format
// name travels as the MIME type "application/x-morva-" + name.

#include "platform/clipboard_formats.h"

namespace morva {

class QtClipboard : public IClipboard {
 public:
  bool SetRecords(const std::vector<ClipboardRecord>& records) override;
  bool HasFormat(const std::string& format) override;
  std::optional<std::vector<uint8_t>> GetData(const std::string& format) override;
};

}  // namespace morva
