#include "player/player_doc.h"

#include <QFileInfo>

#include <fstream>

namespace morva::player {

void CMorvaSAPlayerDoc::DeleteContents() {
  header_ = SwfHeaderInfo{};
  path_.clear();
}

void CMorvaSAPlayerDoc::OnNewDocument() { DeleteContents(); }

bool CMorvaSAPlayerDoc::OnOpenDocument(const QString& path) {
  DeleteContents();
  std::ifstream in(path.toStdString(), std::ios::binary);
  if (!in) return false;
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
