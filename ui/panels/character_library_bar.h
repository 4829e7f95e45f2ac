#pragma once
// The character library panel: the document's characters as a two-column
// list (name, kind) that mirrors the library row for row, and the place
// where characters are added from files and commands, renamed, sorted,
// deleted, duplicated through the clipboard, dragged out to the stage and
// the timelines, and where files, shapes and scenes are dropped.
//
// The list is a view over the library itself (no second copy of it), so a
// refresh costs nothing but a repaint, even for thousands of characters.

#include <QAbstractTableModel>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "ui/controls/drag_hover.h"

class QAction;
class QMenu;
class QMimeData;
class QTimer;
class QToolButton;

namespace morva {

class CCharacter;
class CCharacterLibrary;
class CMovie;
class CTimeline;

// Commands of the panel (its buttons, menus and accelerators). The main
// frame forwards the ones on its file menu (images, sounds, mascots,
// packages) with the same ids.
enum CharacterLibraryCommand : uint32_t {
  kCmdCharAddMenu = 1355,
  kCmdCharCopy = 1107,
  kCmdCharPaste = 1108,
  kCmdCharDelete = 1109,
  kCmdCharAddImage = 1111,
  kCmdCharRename = 32814,
  kCmdCharAddMascot = 32815,
  kCmdCharProperties = 32849,
  kCmdCharAddText = 32853,
  kCmdCharAddSound = 32854,
  kCmdCharAddButton = 32865,
  kCmdCharAddSprite = 32868,
  kCmdCharEdit = 32871,
  kCmdCharImport = 32877,
  kCmdCharAddQas = 32885,
  kCmdCharAddShape = 32888,
  kCmdCharAdjustPose = 32848,
  kCmdCharPreviewButton = 32918,
  kCmdCharPreviewSprite = 32919,
};

inline constexpr int kCharacterLibraryHelpContext = 30;
inline constexpr int kCharacterLibraryMinWidth = 200;
inline constexpr int kCharacterLibraryMinHeight = 100;

// Program texts.
inline constexpr const char* kMsgCharNameExists = "ライブラリー内に同じのキャラクター名が存在します。";
inline constexpr const char* kMsgCharDeleteConfirm =
    "選択されている項目を削除します。よろしいですか？\nこの変更は元に戻せません。";
inline constexpr const char* kMsgCharInUse =
    "このキャラクターはムービーまたは他のキャラクターが参照しています。\n削除してよろしいですか？";
inline constexpr const char* kMsgImageLoadFailed = "画像ファイルの読み込みに失敗しました。";
inline constexpr const char* kMsgImageReduceFailed = "画像の縮小に失敗しました。";
inline constexpr const char* kMsgImageOver2880 =
    "%s は、\n幅または高さが2880ピクセルを超える大きな画像です。サイズを縮小する必要があります。\n\n"
    "縮小しますか？［キャンセル］を選択すると読込を中止します。\n\n元画像のイメージサイズ : %d x %d (ピクセル)\n"
    "縮小しても、元ファイルには影響しません。";
inline constexpr const char* kMsgImageOverStage =
    "%s は、\nムービーのステージよりも大きな画像です。縮小しますか？\n\n[いいえ]を選択すると縮小せずに読込ます。\n"
    "［キャンセル］を選択すると読込を中止します。\n\n元画像のイメージサイズ : %d x %d (ピクセル)\n"
    "縮小しても、元ファイルには影響しません。";
inline constexpr const char* kMsgNotMp3 = "%s はmp3サウンドではありません。";
inline constexpr const char* kMsgSoundExists = "%s は既に存在します。追加しますか？";
inline constexpr const char* kMsgSoundCopyFailed = "サウンドファイルの読み取りに失敗しました。";
inline constexpr const char* kMsgSoundUnrecognised =
    "このサウンドファイルは追加できません。\nサウンドファイルとして認識できません。";
inline constexpr const char* kMsgSoundBadRate =
    "このサウンドファイルは追加できません。\n11KHz・22KHz・44KHzのいずれかのサンプルレートでエンコードされたMP3サウンドが必要です。";
inline constexpr const char* kMsgDroppedFileRefused =
    "ドロップされたファイル\n%s\nはキャラクターライブラリーに追加できません。";
// Our own text for a file that cannot be opened at all.
inline constexpr const char* kMsgFileOpenFailed = "%s を開くことができません。";

// Largest file the panel reads into memory to add it (images, GIFs, sounds
// and packages are read once, whole, so a file that changes while it is
// being added is still taken consistently).
inline constexpr int64_t kMaxAddedFileBytes = 256ll * 1024 * 1024;

// The answers the panel's questions can get.
enum class PanelAnswer { kOk, kCancel, kYes, kNo };

// What the panel asks of the person: message boxes and file prompts. The
// panel uses real dialogs unless a test installs its own.
class ICharacterPanelPrompts {
 public:
  virtual ~ICharacterPanelPrompts() = default;
  // `buttons`: "ok", "okcancel", "yesno" or "yesnocancel". Text in UTF-8.
  virtual PanelAnswer Ask(QWidget* parent, const std::string& text, const char* buttons) = 0;
  // An empty result when cancelled.
  virtual QString PromptForFile(QWidget* parent, const QString& title, const QString& filter,
                                const QString& folder) = 0;
};

class CCharacterLibraryBar;

// The rows: column 0 the name (editable), column 1 the kind; the id of each
// row's character under Qt::UserRole.
class CCharacterListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CCharacterListModel(CCharacterLibraryBar* bar);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override;
  // Rows changed in the library: everything is read again.
  void Reset();
  void RowsInserted(int row);

 private:
  CCharacterLibraryBar* bar_;
};

class CCharacterLibraryBar : public QWidget, public IMessageTarget {
  Q_OBJECT
 public:
  explicit CCharacterLibraryBar(QWidget* parent = nullptr);
  ~CCharacterLibraryBar() override;

  // The document's movie; asked each time, since Open replaces it.
  void SetMovieSource(std::function<CMovie*()> source) { movie_source_ = std::move(source); }
  // Marks the document modified.
  void SetModifiedCallback(std::function<void()> callback) { on_modified_ = std::move(callback); }
  // Commands carried out elsewhere (the mascot wizard, the character import,
  // showing the shape library, button and sprite previews): until one is
  // set, its command is greyed out.
  void SetCommandHandler(uint32_t id, std::function<void()> run);
  // Installs prompts (not owned; nullptr: the real dialogs).
  void SetPrompts(ICharacterPanelPrompts* prompts) { prompts_ = prompts; }

  void InitBar();
  // The rows again from the library; the selected row index stays selected.
  void RefreshList();
  // The rows again, `selected` (a row index) selected when it still exists,
  // else the last row.
  void ResetRows(int selected);

  CCharacterLibrary* library() const;
  QTreeView* list() const { return list_; }
  CCharacterListModel* model() const { return model_; }
  QToolButton* button(uint32_t id) const;
  int SelectedRow() const;
  void SelectRow(int row);
  // A character added behind the panel's back (the mascot wizard's 完了):
  // the list takes it in, and its row is selected, focused and scrolled to.
  void ShowAddedCharacter(int32_t id);
  int32_t SelectedId() const;

  // Commands. OnCommand runs one when it is enabled; false otherwise.
  bool OnCommand(uint32_t id);
  bool IsCommandEnabled(uint32_t id) const;
  // Gives the buttons the states of their commands. It runs on every change
  // of the selection, the list and the clipboard; the frame runs it when the
  // clipboard's formats are renamed for a new document.
  void UpdateButtons();
  // The edit command's caption for the selected character.
  QString EditCommandText() const;
  // The list's context menu, its items enabled as the commands are.
  std::unique_ptr<QMenu> CreateContextMenu();
  std::unique_ptr<QMenu> CreateAddMenu(QWidget* parent);

  // Rows and names.
  int InsertRow(std::unique_ptr<CCharacter> character, int index);
  // A rename typed in the list; false keeps the old name.
  bool RenameRow(int row, const QString& typed);
  void SortByColumn(int column);
  bool sort_ascending() const { return sort_ascending_; }
  void DeleteSelected();

  // Adding. The index is where the new row goes (-1 = at the end).
  void AddImageFile(const std::string& path, int index);
  void AddSoundFile(const std::string& path, int index);
  void AddQasPackage(const std::string& path, int index);
  void AddText();
  void AddTimelineCharacter(int32_t type);
  // The row a new character from a command goes before: the selected row,
  // else the focused row, else -1.
  int InsertionIndex() const;

  // Clipboard and drops.
  void CopySelected();
  void Paste();
  void PasteCharacter(int32_t id, int index);
  std::unique_ptr<QMimeData> CreateDragMimeData(int row) const;
  // A drop on the panel at a point in panel coordinates; true when taken.
  bool HandleDrop(const QMimeData* mime, QPoint panel_point, bool copy);
  bool CanAcceptDrop(const QMimeData* mime) const;
  LRESULT OnCharacterListDragOver(QPoint panel_point, bool resting);
  LRESULT OnDropCharacterCopy(QPoint panel_point, int32_t id);
  LRESULT OnDropCharacterMove(QPoint panel_point, int32_t id);
  LRESULT OnDropShape(const uint8_t* payload, size_t size, QPoint panel_point);
  LRESULT OnDropScene(QPoint panel_point, int scene);
  void OnDropFiles(const std::string& path, QPoint panel_point);

  // Characters opened from the list.
  void EditCharacter(int32_t id);
  void ShowProperties();

  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) override;
  MsgHandle handle() const { return target_.handle(); }

  // Shared by the add routines and the tests.
  PanelAnswer Ask(const std::string& utf8, const char* buttons);
  // The profile folder value for a prompt: a folder that is gone is replaced
  // by the documents folder and written back.
  static std::string RememberedFolder(const char* value_name);
  static void RememberFolder(const char* value_name, const std::string& file_path);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  friend class CCharacterListModel;
  void LayoutControls();
  // The installed prompts, or the real dialogs.
  ICharacterPanelPrompts& Prompts();
  void Modified();
  void AfterLibraryChange();
  // A button's or sprite's timeline becomes the edit target, its origin at
  // the centre of the stage.
  void OpenTimelineForEditing(CTimeline* timeline);
  QString PromptForFile(const char* title, const char* description, const char* pattern, const char* folder_value);
  // Index rules of the drop handlers, from a point in panel coordinates.
  enum class BelowLast { kRowCount, kLastRow, kEnd };
  int RowUnderPoint(QPoint panel_point) const;
  bool InExtendedListRect(QPoint panel_point) const;
  int DropIndex(QPoint panel_point, BelowLast below, int between) const;
  // Follows a hover of data the panel takes (false for other data).
  bool FollowDragHover(const QMimeData* mime, QPoint panel_point);
  void OnDragTimer();
  QString KindTextAt(int row) const;

  ScopedMessageTarget target_;
  std::function<CMovie*()> movie_source_;
  std::function<void()> on_modified_;
  std::map<uint32_t, std::function<void()>> handlers_;
  ICharacterPanelPrompts* prompts_ = nullptr;
  QTreeView* list_ = nullptr;
  CCharacterListModel* model_ = nullptr;
  std::map<uint32_t, QToolButton*> buttons_;
  bool sort_ascending_ = true;
  bool label_editing_ = false;
  // Drag hover: the last point and whether it rested there for a tick.
  QPoint drag_point_{-1, -1};
  QPoint drag_tick_point_{-1, -1};
  QTimer* drag_timer_ = nullptr;
  DragHoverWatch drag_hover_;
  // A click on the row already chosen starts its rename once no second
  // click has made it a double click.
  QTimer* rename_timer_ = nullptr;
  int click_row_ = -1;
  QPoint click_pos_;
};

// "%s" and "%d" of a program text filled in, in order (texts are our own
// constants, never formats from outside).
std::string FormatProgramText(const char* format, const std::vector<std::string>& args);

}  // namespace morva
