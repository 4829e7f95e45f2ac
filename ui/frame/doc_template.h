#pragma once
// The single document template: its resource string and the pieces the
// file commands and the window caption take from it.

#include <string>
#include <string_view>

namespace morva {

inline constexpr char kDocTemplateString[] =
    "Morva Flash Builder\n無題\nMorva Flash Builder\nMorva Flash Builder(*.mrv)\n.mrv\n"
    "MorvaFlashBuilder.Document\nMorva Flash Builder Document";

class CDocTemplate {
 public:
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

  explicit CDocTemplate(std::string_view text = kDocTemplateString) : text_(text) {}

  // The n-th '\n'-separated piece; "" when there is none.
  std::string GetDocString(DocStringIndex index) const {
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
      start = text_.find('\n', start);
      if (start == std::string::npos) return "";
      ++start;
    }
    const size_t end = text_.find('\n', start);
    return text_.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }

  // The filter extension up to its first ';' (".mrv").
  std::string DefaultExtension() const {
    const std::string ext = GetDocString(filterExt);
    return ext.substr(0, ext.find(';'));
  }

  // File-dialog filters. "All files" matches every name, dotted or not.
  std::string OpenFilter() const { return GetDocString(filterName) + ";;すべてのファイル (*)"; }
  std::string SaveFilter() const { return GetDocString(filterName); }

  // The frame caption for a document title.
  std::string Caption(const std::string& title) const { return title + " - " + GetDocString(windowTitle); }

 private:
  std::string text_;
};

}  // namespace morva
