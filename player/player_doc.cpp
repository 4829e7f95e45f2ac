#include "player/player_doc.h"

#include <QFileInfo>

#include <ext/stdio_filebuf.h>

#include <istream>

#include "platform/file_util.h"

namespace morva::player {

void CMorvaSAPlayerDoc::DeleteContents() {
  header_ = SwfHeaderInfo{};
  path_.clear();
}

void CMorvaSAPlayerDoc::OnNewDocument() { DeleteContents(); }

CMorvaSAPlayerDoc::OpenResult CMorvaSAPlayerDoc::OnOpenDocument(const QString& path) {
  DeleteContents();
  // Only a plain file is opened: a FIFO or device named on the command line
  // must not hang the player. The reader walks the tags from the file itself
  // up to the background colour, so a movie whose first tags are long is read
  // as far as it needs; only the real end of the file stops it.
  const int fd = OpenRegularFileForReading(path.toStdString());
  if (fd < 0) return OpenResult::kCannotOpen;
  __gnu_cxx::stdio_filebuf<char> file(fd, std::ios::in | std::ios::binary);  // closes fd
  std::istream in(&file);
  SwfHeaderInfo info;
  if (!ParseSwfHeader(in, info)) return OpenResult::kBadFormat;
  header_ = info;
  path_ = QFileInfo(path).absoluteFilePath();
  return OpenResult::kOpened;
}

QString CMorvaSAPlayerDoc::GetTitle() const {
  return path_.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path_).fileName();
}

QRect CMorvaSAPlayerDoc::FramePixels() const {
  // QRect's right is inclusive; build it from edges kept exclusive.
  const int left = header_.left / 20, top = header_.top / 20;
  const int right = header_.right / 20, bottom = header_.bottom / 20;
  return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

}  // namespace morva::player
