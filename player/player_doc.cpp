#include "player/player_doc.h"

#include <QFileInfo>

#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>

#include "platform/file_util.h"

namespace morva::player {

void CMorvaSAPlayerDoc::DeleteContents() {
  header_ = SwfHeaderInfo{};
  path_.clear();
}

void CMorvaSAPlayerDoc::OnNewDocument() { DeleteContents(); }

bool CMorvaSAPlayerDoc::OnOpenDocument(const QString& path) {
  DeleteContents();
  // Only a plain file is opened: a FIFO or device named on the command line
  // must not hang the player. The header lies in the first bytes.
  const int fd = OpenRegularFileForReading(path.toStdString());
  if (fd < 0) return false;
  std::string head(256, '\0');
  size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  head.resize(got);
  std::istringstream in(head);
  SwfHeaderInfo info;
  if (!ParseSwfHeader(in, info)) return false;
  header_ = info;
  path_ = QFileInfo(path).absoluteFilePath();
  return true;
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
