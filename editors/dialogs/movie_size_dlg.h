#pragma once
// The movie size dialog: the stage size in pixels, and up to ten named
// user-defined sizes kept in the settings for the movie properties' menu.

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace morva {

inline constexpr char kSectionUserDefinedSize[] = "Settings\\UserDefinedMovieSize";
inline constexpr int kUserDefinedSizeCount = 10;
inline constexpr size_t kUserDefinedSizeRecord = 68;
inline constexpr int kMinMovieSide = 1;
inline constexpr int kMaxMovieSide = 2880;

struct UserDefinedSize {
  std::string name;  // Shift-JIS, at most 59 bytes
  int width = 0;
  int height = 0;
};

// Value "UserDefined<index>"; nullopt unless it is a 68-byte record.
std::optional<UserDefinedSize> LoadUserDefinedSize(int index);
// Writes the sizes as values 0..n-1 and removes the values n..9.
void SaveUserDefinedSizes(const std::vector<UserDefinedSize>& sizes);
// The 68-byte record of a size and back.
std::vector<uint8_t> UserDefinedSizeRecord(const UserDefinedSize& size);
// "%d" of the text, `fallback` when it does not parse, within 1..2880.
int ParseMovieSide(const QString& text, int fallback);

inline constexpr const char* kMsgSizeExists = "同じ登録名が存在します。上書きしますか？";
inline constexpr const char* kTitleSizeRegister = "ムービーサイズの登録";
inline constexpr const char* kMsgSizeLimit =
    "ユーザ定義サイズは１０件まで登録できます。\nこれ以上登録できません。他の登録を削除してください。";

class CMovieSizeDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CMovieSizeDlg(QWidget* parent = nullptr);

  void SetSize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  // Questions and messages; message boxes unless a test answers.
  void SetAsk(std::function<bool(const QString&)> ask) { ask_ = std::move(ask); }
  void SetInform(std::function<void(const QString&)> inform) { inform_ = std::move(inform); }

  QLineEdit* width_edit() const { return width_edit_; }
  QLineEdit* height_edit() const { return height_edit_; }
  QLineEdit* name_edit() const { return name_edit_; }
  QListWidget* list() const { return list_; }
  QPushButton* register_button() const { return register_; }
  QPushButton* delete_button() const { return delete_; }
  QPushButton* ok_button() const { return ok_; }
  const std::vector<UserDefinedSize>& entries() const { return entries_; }

  void OnRegister();
  void OnDelete();
  void OnOk();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnSelectionChanged();

  QLineEdit* width_edit_ = nullptr;
  QLineEdit* height_edit_ = nullptr;
  QLineEdit* name_edit_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* register_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* ok_ = nullptr;
  QString width_text_;
  QString height_text_;
  std::vector<UserDefinedSize> entries_;
  int width_ = 0;
  int height_ = 0;
  bool registrations_changed_ = false;
  std::function<bool(const QString&)> ask_;
  std::function<void(const QString&)> inform_;
};

}  // namespace morva
