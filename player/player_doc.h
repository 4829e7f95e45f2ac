#pragma once
// The player's document: what the header reader found in the open movie.
// The player never saves.

#include <QRect>
#include <QString>

#include "player/swf_header_reader.h"

namespace morva::player {

class CMorvaSAPlayerDoc {
 public:
  // Text of a file that is not a movie.
  static constexpr const char* kInvalidFormatText = "予期しないファイル形式です。";

  // How an open ended: a file that cannot be opened at all (missing,
  // unreadable, not a plain file) is reported apart from one that opens but
  // is not a movie.
  enum class OpenResult { kOpened, kCannotOpen, kBadFormat };

  void DeleteContents();
  void OnNewDocument();
  // Reads the header of `path`; on failure the document is empty again.
  OpenResult OnOpenDocument(const QString& path);

  bool IsLoaded() const { return !path_.isEmpty(); }
  bool IsCompressed() const { return header_.compressed == 1; }
  const QString& GetPathName() const { return path_; }
  QString GetTitle() const;
  const SwfHeaderInfo& header() const { return header_; }
  // The frame rectangle in pixels (twips / 20, truncated toward zero).
  QRect FramePixels() const;

 private:
  SwfHeaderInfo header_;
  QString path_;
};

}  // namespace morva::player
