// Adding characters to the library from files and commands: pictures
// (reduced to the stage on request), animated GIFs as sprites, sounds with
// their working copies, action-script packages, texts, buttons and sprites.

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "editors/dialogs/image_reduce_dlg.h"
#include "editors/dialogs/text_edit_dlg.h"
#include "model/button_character.h"
#include "model/character_library.h"
#include "model/character_name.h"
#include "model/dib_resampler.h"
#include "model/frame_xform.h"
#include "model/gif_file.h"
#include "model/image_character.h"
#include "model/movie.h"
#include "model/qas_character.h"
#include "model/sound_character.h"
#include "model/sprite_character.h"
#include "model/text_character.h"
#include "model/timeline.h"
#include "platform/cp932.h"
#include "platform/damaged_error.h"
#include "platform/image_file.h"
#include "platform/message_records.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/panels/character_library_bar.h"
#include "ui/panels/gif_sprite_maker.h"

namespace morva {

namespace {

// A wait cursor for the life of a scope.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

std::string LowerAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file name (UTF-8) in the document's code page; characters the code
// page lacks become '_' so that the name still says where it came from.
std::string FileNameToCp932(const std::string& utf8) {
  if (std::optional<std::string> whole = Utf8ToCp932(utf8)) return *whole;
  std::string out;
  for (const QChar& ch : QString::fromStdString(utf8)) {
    std::optional<std::string> one = Utf8ToCp932(QString(ch).toStdString());
    out += one ? *one : std::string("_");
  }
  return out;
}

// The whole file, read once; nothing when it cannot be opened or read, or
// is larger than the panel takes.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxAddedFileBytes) return std::nullopt;
  in.seekg(0, std::ios::beg);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
  return bytes;
}

}  // namespace

std::string CCharacterLibraryBar::RememberedFolder(const char* value_name) {
  std::string folder = Profile().GetString(kSectionSettings, value_name, GetDocumentsFolder());
  if (!folder.empty()) {
    WaitCursor wait;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
      folder = GetDocumentsFolder();
      Profile().WriteString(kSectionSettings, value_name, folder);
    }
  }
  return folder;
}

void CCharacterLibraryBar::RememberFolder(const char* value_name, const std::string& file_path) {
  const size_t slash = file_path.find_last_of('/');
  if (slash == std::string::npos) return;
  const std::string folder = slash == 0 ? std::string("/") : file_path.substr(0, slash);
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) Profile().WriteString(kSectionSettings, value_name, folder);
}

QString CCharacterLibraryBar::PromptForFile(const char* title, const char* description, const char* pattern,
                                            const char* folder_value) {
  QString folder = QString::fromStdString(RememberedFolder(folder_value));
  // A user without a documents folder starts at home: a folder that does not
  // exist would open its parent with the missing name typed in as the file.
  std::error_code ec;
  if (!std::filesystem::is_directory(folder.toStdString(), ec)) folder = QDir::homePath();
  const QString filter = QString::fromUtf8(description) + QStringLiteral(" (") + QString::fromUtf8(pattern) +
                         QStringLiteral(")");
  return Prompts().PromptForFile(this, QString::fromUtf8(title), filter, folder);
}

int CCharacterLibraryBar::InsertionIndex() const {
  const int selected = SelectedRow();
  if (selected >= 0) return selected;
  const QModelIndex current = list_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void CCharacterLibraryBar::AddImageFile(const std::string& path, int index) {
  CCharacterLibrary* lib = library();
  CMovie* movie = movie_source_ ? movie_source_() : nullptr;
  if (lib == nullptr || movie == nullptr) return;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
  if (!bytes) {
    Ask(FormatProgramText(kMsgFileOpenFailed, {path}), "ok");
    return;
  }
  const std::string file_name = FileNameOf(path);
  RememberFolder("ImageDir", path);

  Dib dib;
  AlphaMask mask;
  const std::string ext = LowerAscii(file_name);
  try {
    WaitCursor wait;
    if (EndsWith(ext, ".bmp") || EndsWith(ext, ".jpg") || EndsWith(ext, ".jpeg")) {
      // Pictures beyond the stage's largest size are read so that they can
      // be reduced; the image layer still refuses what memory cannot hold.
      dib = ImageFile::Decode(*bytes, ImageLoadMode::kPlain, Dib::kMaxSide).ToDib24();
    } else if (EndsWith(ext, ".png")) {
      ImageFile image = ImageFile::Decode(*bytes, ImageLoadMode::kKeepTransparency, Dib::kMaxSide);
      dib = image.ToDib24();
      mask = image.TransparencyMask();
    } else if (EndsWith(ext, ".gif")) {
      CGifFile gif;
      if (gif.Read(*bytes) && gif.GetFrameCount() > 0) {
        // A picture of the canvas per frame (and the canvas) must fit the
        // budget; a tiny file may declare gigabytes of them.
        const int kept = gif.GetFrameCount() > 1 ? gif.GetFrameCount() : 0;
        if (!gif.FitsCanvasBudget(uint64_t(kept) + 1)) {
          Ask(kMsgImageTooLarge, "ok");
          return;
        }
        if (gif.GetFrameCount() > 1) {
          AddAnimatedGifAsSprite(gif, CleanCharacterName(FileNameToCp932(file_name)), *lib, index,
                                 movie->settings().frame_rate);
          RefreshList();
          AfterLibraryChange();
          Modified();
          return;
        }
        dib = gif.CreateCanvasDib();
        mask = gif.CreateCanvasMask();
        gif.ComposeFrame(dib, mask, 0, 0);
      }
    }
  } catch (const std::exception&) {
    dib = Dib();
  }
  if (dib.IsNull()) {
    Ask(kMsgImageLoadFailed, "ok");
    return;
  }

  if (mask.IsNull()) {
    MovieSizeRecord stage{movie->settings().width, movie->settings().height};
    const int w = dib.width();
    const int h = dib.height();
    if (w > stage.width || h > stage.height) {
      PanelAnswer answer;
      const std::vector<std::string> args = {path, std::to_string(w), std::to_string(h)};
      if (w > kImageSideLimit || h > kImageSideLimit) {
        answer = Ask(FormatProgramText(kMsgImageOver2880, args), "okcancel");
      } else {
        answer = Ask(FormatProgramText(kMsgImageOverStage, args), "yesnocancel");
      }
      if (answer == PanelAnswer::kCancel) return;
      if (answer == PanelAnswer::kOk || answer == PanelAnswer::kYes) {
        CImageReduceDlg reduce(this);
        reduce.SetSizes(w, h, stage.width, stage.height);
        if (reduce.exec() != QDialog::Accepted) return;
        const int nw = reduce.new_width();
        const int nh = reduce.new_height();
        if (nw != w || nh != h) {
          WaitCursor wait;
          bool ok = nw > 0 && nh > 0;
          Dib reduced;
          if (ok) {
            reduced = Dib(nw, nh);
            CDibResampler resampler;
            ok = resampler.ResampleAreaAverage(dib.bits(), &dib.header(), RECT{0, 0, w, h}, reduced.bits(),
                                               &reduced.header(), RECT{0, 0, nw, nh}) != 0;
          }
          if (!ok) {
            Ask(kMsgImageReduceFailed, "ok");
            return;
          }
          dib = std::move(reduced);
        }
      }
    }
  }

  auto image = std::make_unique<CImageCharacter>();
  const int rx = dib.width() / 2;
  const int ry = dib.height() / 2;
  image->SetBitmap(std::move(dib), std::move(mask), rx, ry, RGB(255, 255, 255), 0);
  image->SetName(CleanCharacterName(FileNameToCp932(file_name)));
  InsertRow(std::move(image), index);
}

void CCharacterLibraryBar::AddSoundFile(const std::string& path, int index) {
  CCharacterLibrary* lib = library();
  if (lib == nullptr) return;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
  if (!bytes) {
    Ask(FormatProgramText(kMsgFileOpenFailed, {path}), "ok");
    return;
  }
  const std::string file_name = FileNameOf(path);
  RememberFolder("SoundDir", path);
  if (file_name.size() < 4 || LowerAscii(file_name.substr(file_name.size() - 4)) != ".mp3") {
    Ask(FormatProgramText(kMsgNotMp3, {path}), "ok");
    return;
  }
  std::string name = FileNameToCp932(file_name.substr(0, file_name.size() - 4));
  for (int i = 0; i < lib->GetCount(); ++i) {
    if (lib->GetTypeAt(i) != kCharacterSound) continue;
    // File names on this system are case-sensitive: only the same path is
    // the same file.
    if (static_cast<CSoundCharacter*>(lib->GetAt(i))->GetFileName() == path) {
      if (Ask(FormatProgramText(kMsgSoundExists, {path}), "yesno") != PanelAnswer::kYes) return;
      break;
    }
  }
  name = CleanCharacterName(name);
  // The copy is made from the bytes read above, so the sound is the file
  // as it was when it was chosen.
  const std::string copy = CSoundCharacter::CreateWorkingCopy(name, ".mp3", *bytes);
  if (copy.empty()) {
    Ask(kMsgSoundCopyFailed, "ok");
    return;
  }
  auto sound = std::make_unique<CSoundCharacter>();
  const char* refusal = nullptr;
  if (!sound->AttachFile(copy)) {
    refusal = kMsgSoundUnrecognised;
  } else if (!sound->IsSupportedFormat()) {
    refusal = kMsgSoundBadRate;
  }
  if (refusal != nullptr) {
    sound.reset();
    std::error_code ec;
    std::filesystem::remove(copy, ec);
    Ask(refusal, "ok");
    return;
  }
  sound->SetName(name);
  InsertRow(std::move(sound), index);
}

void CCharacterLibraryBar::AddQasPackage(const std::string& path, int index) {
  if (library() == nullptr) return;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
  if (!bytes) {
    Ask(FormatProgramText(kMsgFileOpenFailed, {path}), "ok");
    return;
  }
  auto qas = std::make_unique<CQasCharacter>();
  try {
    qas->LoadPackageBytes(*bytes);
  } catch (const DamagedError& e) {
    Ask(e.what(), "ok");
    return;
  } catch (const std::exception&) {
    Ask(kMsgQasReadFailed, "ok");
    return;
  }
  RememberFolder("QasDir", path);
  qas->SetName(CleanCharacterName(FileNameToCp932(FileNameOf(path))));
  InsertRow(std::move(qas), index);
}

void CCharacterLibraryBar::AddText() {
  if (library() == nullptr) return;
  auto text = std::make_unique<CTextCharacter>();
  text->SetName(Utf8ToCp932("テキスト").value_or(""));
  CTextEditDlg dlg(this);
  dlg.SetCharacter(text.get());
  if (dlg.exec() != QDialog::Accepted) return;
  const std::string name = CleanCharacterName(dlg.MakeCharacterName());
  if (name.empty()) return;
  text->SetName(name);
  InsertRow(std::move(text), -1);
}

void CCharacterLibraryBar::AddTimelineCharacter(int32_t type) {
  CCharacterLibrary* lib = library();
  if (lib == nullptr) return;
  std::unique_ptr<CTimelineCharacter> c;
  if (type == kCharacterButton) {
    c = std::make_unique<CButtonCharacter>(*lib);
    c->SetName(Utf8ToCp932("ボタン").value_or(""));
  } else {
    c = std::make_unique<CSpriteCharacter>(*lib);
    c->SetName(Utf8ToCp932("スプライト").value_or(""));
  }
  CTimeline* timeline = c->GetTimeline();
  InsertRow(std::move(c), -1);
  OpenTimelineForEditing(timeline);
  Modified();
  timeline->PushUndoSnapshot();
}

}  // namespace morva
