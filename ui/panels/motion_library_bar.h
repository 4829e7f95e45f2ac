#pragma once
// The motion library panel: the document's poses, motions and layered
// motions with their kinds, the mascot image the builders draw with, and the
// owner the builders ask whether a name is free and store their items in.
// Items are dragged out by library index and reordered by dropping them on
// the list.

#include <QComboBox>
#include <QTreeWidget>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/messages.h"

class QMenu;
class QMimeData;
class QTimer;
class QToolButton;

namespace morva {

class CCharacter;
class CCharacterLibrary;
class CMascotAction;
class CMotionLibrary;

inline constexpr int kMotionLibraryHelpContext = 154;

// The panel's commands (menu items, buttons and keys carry these ids).
inline constexpr uint32_t ID_ACTION_CREATE_POSE = 32787;
inline constexpr uint32_t ID_ACTION_CREATE_MOTION = 32788;
inline constexpr uint32_t ID_ACTION_CREATE_LAYERED = 32789;
inline constexpr uint32_t ID_ACTION_ADD = 32790;
inline constexpr uint32_t ID_ACTION_DELETE = 32793;
inline constexpr uint32_t ID_ACTION_EDIT = 32794;
inline constexpr uint32_t ID_ACTION_RENAME = 32795;
inline constexpr uint32_t ID_ACTION_COPY = 32805;
inline constexpr uint32_t ID_ACTION_PASTE = 32806;
inline constexpr uint32_t ID_ACTION_IMPORT = 32878;

inline constexpr const char* kMsgNoMascotImage =
    "参照するマスコットイメージが見つかりません。または、選択されていません。";
inline constexpr const char* kMsgActionNameExists = "ライブラリー内に同じ名前のアクションが存在します。";
inline constexpr const char* kMsgConfirmDeleteAction = "選択されている項目を削除します。よろしいですか？";

class CMotionLibraryBar : public QWidget, public IMessageTarget {
  Q_OBJECT
 public:
  explicit CMotionLibraryBar(QWidget* parent = nullptr);
  ~CMotionLibraryBar() override;

  // Set by the main frame before InitBar.
  void SetLibraries(CMotionLibrary* motions, CCharacterLibrary* characters) {
    motions_ = motions;
    characters_ = characters;
  }
  // Called whenever the panel changes the library (marks the document modified).
  void SetModifiedCallback(std::function<void()> callback) { on_modified_ = std::move(callback); }

  void InitBar();
  void RefreshList();
  void RefreshMascotImageList();
  int FindItemByName(const std::string& name_cp932) const;

  // Commands: 1 pose, 2 motion, 3 layered motion.
  void CreateItem(int32_t type);
  void EditSelectedItem();
  void DeleteSelectedItem();
  void RenameSelectedItem();
  void CopySelectedItem();
  void PasteItem();
  // Sorts the library by a column (0 name, 1 kind); the direction turns
  // with every sort.
  void SortByColumn(int column);
  // Runs a command by id when it is enabled.
  void Run(uint32_t id);
  bool IsEnabled(uint32_t id) const;
  // The list's context menu (with its enable pass run).
  QMenu* PrepareContextMenu();
  QMenu* add_menu() const { return add_menu_; }
  QToolButton* button(uint32_t id) const;
  bool label_editing() const { return label_editing_; }
  // The main frame carries out the import; until it is set the command is greyed.
  void SetImportHandler(std::function<void()> handler);
  // Asks the Yes/No questions; a message box unless replaced (tests).
  void SetQuestionAsker(std::function<bool(const QString&)> ask) { ask_ = std::move(ask); }

  // Runs the drag of a row instead of the window system's drag loop (tests).
  void SetDragRunner(std::function<void(const QMimeData&)> run) { drag_runner_ = std::move(run); }

  // The 4-byte drag record of a row under the program's actions format.
  std::unique_ptr<QMimeData> CreateDragMimeData(int row) const;
  // Reads the index back from a drag; -1 when the data is not a valid record.
  static int ReadDragIndex(const QMimeData* mime);

  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) override;
  MsgHandle handle() const { return handle_; }

  QTreeWidget* list() const { return list_; }
  QComboBox* mascot_combo() const { return combo_; }
  CCharacter* selected_mascot() const { return mascot_; }
  int SelectedRow() const;
  void SelectRow(int row);
  // Gives the buttons and menu items the states of their commands; the frame
  // runs it when the clipboard's formats are renamed for a new document.
  void UpdateCommandStates();

 private:
  void SelectRowByName(const std::string& name_cp932);
  QAction* CommandAction(uint32_t id, const QString& text);
  void OnLabelEditEnded();
  void Modified();
  LRESULT OnDragOver(LPARAM point, bool resting);
  LRESULT OnDropItem(LPARAM point, int source);
  // The row at a point in list-viewport coordinates: the first row above
  // them, the last row below them, -1 outside the list.
  int RowAtListPoint(QPoint p) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  MsgHandle handle_ = 0;
  CMotionLibrary* motions_ = nullptr;
  CCharacterLibrary* characters_ = nullptr;
  CCharacter* mascot_ = nullptr;
  std::function<void()> on_modified_;
  QTreeWidget* list_ = nullptr;
  QComboBox* combo_ = nullptr;
  QPoint last_drag_point_{-1, -1};
  QPoint press_pos_;
  bool pressed_ = false;
  int pressed_row_ = -1;
  // A click on the row already chosen starts its rename once no second
  // click has made it a double click (which opens the builder instead).
  QTimer* rename_timer_ = nullptr;
  int click_row_ = -1;
  std::function<void(const QMimeData&)> drag_runner_;
  bool label_editing_ = false;
  QString label_before_;
  std::function<void()> on_import_;
  std::function<bool(const QString&)> ask_;
  QMenu* context_menu_ = nullptr;
  QMenu* add_menu_ = nullptr;
  std::vector<QAction*> actions_;
  std::vector<std::pair<uint32_t, QToolButton*>> buttons_;
};

}  // namespace morva
