// The character library panel's clipboard and drops: characters copied and
// pasted by id, dragged out by id, moved or duplicated by dropping them back
// on the list, and shapes, scenes and files dropped onto the panel.

#include <QApplication>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cctype>

#include "model/button_character.h"
#include "model/character_library.h"
#include "model/drag_records.h"
#include "model/image_character.h"
#include "model/mascot_character.h"
#include "model/movie.h"
#include "model/qas_character.h"
#include "model/shape_character.h"
#include "model/sound_character.h"
#include "model/sprite_character.h"
#include "model/text_character.h"
#include "model/timeline.h"
#include "platform/clipboard_formats.h"
#include "platform/cp932.h"
#include "platform/message_records.h"
#include "ui/controls/clipboard_adaptor.h"
#include "ui/panels/character_library_bar.h"
#include "ui/panels/shape_library_bar.h"

namespace morva {

namespace {

// The band under the list where a drop still counts as on the list.
constexpr int kListBandBelow = 10;

QString MimeOf(uint32_t format) { return QString::fromStdString(MakeClipboardMimeType(format)); }

std::vector<uint8_t> IdRecord(int32_t id) {
  const std::array<uint8_t, 4> bytes = MakeDragIndexRecord(static_cast<uint32_t>(id));
  return {bytes.begin(), bytes.end()};
}

// A 4-byte record, or nothing when the payload is not exactly four bytes
// (records from other programs are checked like any outside bytes).
std::optional<int32_t> ReadIdRecord(std::span<const uint8_t> bytes) {
  const std::optional<uint32_t> v = ReadDragIndexRecord(bytes);
  if (!v) return std::nullopt;
  return static_cast<int32_t>(*v);
}

std::unique_ptr<CCharacter> Duplicate(const CCharacter& source, CCharacterLibrary& lib) {
  switch (source.GetType()) {
    case kCharacterImage: {
      auto c = std::make_unique<CImageCharacter>();
      c->CopyFrom(static_cast<const CImageCharacter&>(source));
      return c;
    }
    case kCharacterMascot: {
      auto c = std::make_unique<CMascotCharacter>();
      c->CopyFrom(static_cast<const CMascotCharacter&>(source));
      return c;
    }
    case kCharacterText: {
      auto c = std::make_unique<CTextCharacter>();
      c->CopyFrom(static_cast<const CTextCharacter&>(source));
      return c;
    }
    case kCharacterSound: {
      auto c = std::make_unique<CSoundCharacter>();
      c->CopyFrom(static_cast<const CSoundCharacter&>(source));
      if (!c->IsLoaded()) return nullptr;
      return c;
    }
    case kCharacterShape: {
      auto c = std::make_unique<CShapeCharacter>();
      c->CopyFrom(static_cast<const CShapeCharacter&>(source));
      return c;
    }
    case kCharacterButton: {
      auto c = std::make_unique<CButtonCharacter>(lib);
      c->CopyFrom(static_cast<const CTimelineCharacter&>(source));
      return c;
    }
    case kCharacterSprite: {
      auto c = std::make_unique<CSpriteCharacter>(lib);
      c->CopyFrom(static_cast<const CTimelineCharacter&>(source));
      return c;
    }
    case kCharacterQas: {
      auto c = std::make_unique<CQasCharacter>();
      c->CopyFrom(static_cast<const CQasCharacter&>(source));
      return c;
    }
    default:
      return nullptr;
  }
}

}  // namespace

// ---- Clipboard ---------------------------------------------------------------

void CCharacterLibraryBar::CopySelected() {
  const int32_t id = SelectedId();
  if (id == 0) return;
  Clipboard().SetRecords({ClipboardRecord{MakeClipboardFormatName(kCfCharactors), IdRecord(id)}});
}

void CCharacterLibraryBar::Paste() {
  CCharacterLibrary* lib = library();
  const std::string format = MakeClipboardFormatName(kCfCharactors);
  if (lib == nullptr || !Clipboard().HasFormat(format)) return;
  const std::optional<std::vector<uint8_t>> bytes = Clipboard().GetData(format);
  std::optional<int32_t> id;
  if (bytes) id = ReadIdRecord(*bytes);
  if (id && lib->GetTypeById(*id) != 0 && lib->GetTypeById(*id) != kActionLayerKind) {
    PasteCharacter(*id, -1);
  } else {
    // The character is gone since it was copied (or the record is not
    // ours): the clipboard is emptied and paste is disabled.
    Clipboard().SetRecords({});
  }
}

void CCharacterLibraryBar::PasteCharacter(int32_t id, int index) {
  CCharacterLibrary* lib = library();
  if (lib == nullptr) return;
  const CCharacter* source = lib->FindById(id);
  if (source == nullptr) return;
  if (index < 0 || index > lib->GetCount()) index = lib->GetCount();
  std::unique_ptr<CCharacter> copy = Duplicate(*source, *lib);
  if (!copy) return;
  copy->SetName(source->GetName());
  CTimeline* timeline = copy->GetEmbeddedTimeline();
  InsertRow(std::move(copy), index);
  if (timeline != nullptr) timeline->PushUndoSnapshot();
}

std::unique_ptr<QMimeData> CCharacterLibraryBar::CreateDragMimeData(int row) const {
  const CCharacterLibrary* lib = library();
  if (lib == nullptr || row < 0 || row >= lib->GetCount()) return nullptr;
  const std::vector<uint8_t> bytes = IdRecord(lib->GetIdAt(row));
  auto mime = std::make_unique<QMimeData>();
  mime->setData(MimeOf(kCfCharactors), QByteArray(reinterpret_cast<const char*>(bytes.data()), 4));
  return mime;
}

// ---- Positions in the list ---------------------------------------------------------

int CCharacterLibraryBar::RowUnderPoint(QPoint panel_point) const {
  const QPoint v = list_->viewport()->mapFrom(this, panel_point);
  const int count = model_->rowCount();
  if (count == 0) return -1;
  // Only the row's top and bottom count, at any x.
  const QModelIndex index = list_->indexAt(QPoint(1, v.y()));
  if (index.isValid()) return index.row();
  return -1;
}

bool CCharacterLibraryBar::InExtendedListRect(QPoint panel_point) const {
  QRect r = list_->geometry();
  r.setBottom(r.bottom() + kListBandBelow);
  return r.contains(panel_point);
}

int CCharacterLibraryBar::DropIndex(QPoint panel_point, BelowLast below, int between) const {
  const int count = model_->rowCount();
  if (count == 0) return 0;
  const int row = RowUnderPoint(panel_point);
  if (row >= 0) return row;
  const QPoint v = list_->viewport()->mapFrom(this, panel_point);
  const QRect first = list_->visualRect(model_->index(0, 0));
  const QRect last = list_->visualRect(model_->index(count - 1, 0));
  if (v.y() > last.bottom()) {
    switch (below) {
      case BelowLast::kRowCount: return count;
      case BelowLast::kLastRow: return count - 1;
      case BelowLast::kEnd: return -1;
    }
  }
  if (v.y() < first.top()) return 0;
  return between;
}

// ---- Drop handlers --------------------------------------------------------------

bool CCharacterLibraryBar::CanAcceptDrop(const QMimeData* mime) const {
  if (mime == nullptr || library() == nullptr) return false;
  return mime->hasFormat(MimeOf(kCfCharactors)) || mime->hasFormat(MimeOf(kCfFontShapeLibrary)) ||
         mime->hasFormat(MimeOf(kCfMovieScenenList)) || mime->hasUrls();
}

bool CCharacterLibraryBar::FollowDragHover(const QMimeData* mime, QPoint panel_point) {
  // Only data the panel takes is followed while the pointer rests.
  if (!CanAcceptDrop(mime)) return false;
  drag_point_ = panel_point;
  drag_hover_.Hovered();
  if (!drag_timer_->isActive()) drag_timer_->start();
  return true;
}

bool CCharacterLibraryBar::HandleDrop(const QMimeData* mime, QPoint panel_point, bool copy) {
  if (!CanAcceptDrop(mime)) return false;
  // The first format the data offers decides, in this order.
  if (mime->hasFormat(MimeOf(kCfCharactors))) {
    const std::optional<int32_t> id = ReadIdRecord(PayloadBytes(mime->data(MimeOf(kCfCharactors))));
    if (!id) return false;
    return (copy ? OnDropCharacterCopy(panel_point, *id) : OnDropCharacterMove(panel_point, *id)) != 0;
  }
  if (mime->hasFormat(MimeOf(kCfFontShapeLibrary))) {
    const QByteArray bytes = mime->data(MimeOf(kCfFontShapeLibrary));
    if (bytes.size() != static_cast<qsizetype>(kShapeDragDataSize)) return false;
    return OnDropShape(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size(), panel_point) != 0;
  }
  if (mime->hasFormat(MimeOf(kCfMovieScenenList))) {
    const std::optional<int32_t> scene = ReadIdRecord(PayloadBytes(mime->data(MimeOf(kCfMovieScenenList))));
    if (!scene) return false;
    return OnDropScene(panel_point, *scene) != 0;
  }
  const QList<QUrl> urls = mime->urls();
  // Only the first file of a drop is taken.
  if (urls.isEmpty() || !urls.first().isLocalFile()) return false;
  setFocus();
  OnDropFiles(urls.first().toLocalFile().toStdString(), panel_point);
  return true;
}

LRESULT CCharacterLibraryBar::OnCharacterListDragOver(QPoint panel_point, bool resting) {
  if (!InExtendedListRect(panel_point)) return 0;
  const int count = model_->rowCount();
  if (!resting || count == 0) return 1;
  int row = RowUnderPoint(panel_point);
  if (row < 0) {
    const QPoint v = list_->viewport()->mapFrom(this, panel_point);
    if (v.y() < list_->visualRect(model_->index(0, 0)).top()) {
      row = 0;
    } else if (v.y() >= list_->visualRect(model_->index(count - 1, 0)).bottom()) {
      row = count - 1;
    } else {
      return 1;
    }
  }
  const QModelIndex index = model_->index(row, 0);
  list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  list_->setFocus();
  // Resting in the band under the list brings the next hidden row into view.
  list_->scrollTo(index);
  return 1;
}

LRESULT CCharacterLibraryBar::OnDropCharacterCopy(QPoint panel_point, int32_t id) {
  if (id == 0 || !InExtendedListRect(panel_point)) return 0;
  PasteCharacter(id, DropIndex(panel_point, BelowLast::kRowCount, -1));
  return 1;
}

LRESULT CCharacterLibraryBar::OnDropCharacterMove(QPoint panel_point, int32_t id) {
  CCharacterLibrary* lib = library();
  if (lib == nullptr || id == 0) return 0;
  int source = -1;
  for (int i = 0; i < lib->GetCount(); ++i) {
    if (lib->GetIdAt(i) == id) source = i;
  }
  if (source < 0 || !InExtendedListRect(panel_point)) return 0;
  const int target = DropIndex(panel_point, BelowLast::kLastRow, -1);
  if (target < 0 || target == source || target >= lib->GetCount()) return 0;
  if (!lib->Move(source, target)) return 1;
  model_->Reset();
  SelectRow(target);
  Modified();
  return 1;
}

LRESULT CCharacterLibraryBar::OnDropShape(const uint8_t* payload, size_t size, QPoint panel_point) {
  if (payload == nullptr || size != kShapeDragDataSize || library() == nullptr) return 0;
  const int index = DropIndex(panel_point, BelowLast::kEnd, -1);
  std::unique_ptr<CShapeCharacter> shape = ShapeFromDragRecord(std::span<const uint8_t>(payload, size));
  if (!shape) return 0;
  shape->SetName(Utf8ToCp932(kDroppedShapeName).value_or(""));
  InsertRow(std::move(shape), index);
  return 1;
}

LRESULT CCharacterLibraryBar::OnDropScene(QPoint panel_point, int scene) {
  CMovie* movie = movie_source_ ? movie_source_() : nullptr;
  // Only scenes the movie has: an index from a drag is outside input.
  if (movie == nullptr || scene < 0 || scene >= movie->GetSceneCount() || !InExtendedListRect(panel_point)) {
    return 0;
  }
  const int index = DropIndex(panel_point, BelowLast::kRowCount, -2);
  if (index == -2 || index > model_->rowCount()) return 0;
  MovieSizeRecord size{movie->settings().width, movie->settings().height};
  MessageCore::Instance().SendToMainFrame(UWM_GET_MOVIE_SIZE, reinterpret_cast<WPARAM>(&size), 0);
  std::unique_ptr<CSpriteCharacter> sprite = MakeSpriteFromScene(*movie->GetScene(scene), size.width, size.height);
  if (!sprite) return 0;
  sprite->SetName(Utf8ToCp932("スプライト").value_or(""));
  CTimeline* timeline = sprite->GetTimeline();
  InsertRow(std::move(sprite), index);
  timeline->PushUndoSnapshot();
  return 1;
}

void CCharacterLibraryBar::OnDropFiles(const std::string& path, QPoint panel_point) {
  if (path.empty()) return;
  const int index = DropIndex(panel_point, BelowLast::kEnd, -1);
  std::string lower = path;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto ends = [&](const char* tail) {
    const std::string t(tail);
    return lower.size() >= t.size() && lower.compare(lower.size() - t.size(), t.size(), t) == 0;
  };
  if (ends(".mp3")) {
    AddSoundFile(path, index);
  } else if (ends(".png") || ends(".bmp") || ends(".gif") || ends(".jpg") || ends(".jpeg")) {
    AddImageFile(path, index);
  } else if (ends(".qas")) {
    AddQasPackage(path, index);
  } else {
    Ask(FormatProgramText(kMsgDroppedFileRefused, {path}), "ok");
  }
}

}  // namespace morva
