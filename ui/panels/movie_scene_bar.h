#pragma once
// The scene library panel: the movie's scenes in movie order. Scenes are
// added, duplicated, renamed in place, reordered by drag, deleted (never the
// last one), previewed, imported, and made from sprites dropped from the
// character library. Choosing a row makes that scene the current scene and
// the only edit target; deleting and moving are requests to the main frame,
// which owns the scene array.

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/messages.h"
#include "ui/controls/drag_hover.h"
#include "ui/frame/command_ids.h"

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QTimer;
class QMenu;
class QTreeWidgetItem;

namespace morva {

class CLockableListCtrl;
class CMovie;
class CTimeline;

inline constexpr int kSceneBarHelpContext = 164;

// Commands of the panel's buttons and context menu.
inline constexpr uint32_t ID_SCENE_ADD = 1212;
inline constexpr uint32_t ID_SCENE_DELETE = 1213;
inline constexpr uint32_t ID_SCENE_RENAME = 32866;
inline constexpr uint32_t ID_SCENE_PREVIEW = 32880;
inline constexpr uint32_t ID_SCENE_DUPLICATE = 32912;

inline constexpr const char* kMsgDeleteScene =
    "選択されているムービーシーンを削除します。よろしいですか？\nこの操作は元に戻せません。";
inline constexpr const char* kMsgSceneNameTaken = "同じ名前のシーンが存在します。";
inline constexpr const char* kMsgDuplicatedLabels =
    "複製元のムービーシーンに設定されているフレームラベルと同一のラベル名が複製先に設定さています。\n"
    "ラベル名の競合を解決してください。";
inline constexpr const char* kMsgSpriteSceneLabels =
    "追加したムービーシーン中に、既存のフレームラベル名と重複したラベルが見つかりました。\n"
    "ラベル名の競合を解決してください。";

class CMovieSceneBar : public QWidget, public IMessageTarget {
  Q_OBJECT

 public:
  static constexpr int kMinWidth = 145;
  static constexpr int kMinHeight = 100;

  explicit CMovieSceneBar(QWidget* parent = nullptr);
  ~CMovieSceneBar() override;

  // Set by the main frame before InitBar.
  void SetMovie(CMovie* movie) { movie_ = movie; }
  // Every change the panel makes calls this (marks the document modified).
  void SetModifiedCallback(std::function<void()> callback) { on_modified_ = std::move(callback); }
  // Commands the main frame carries out (preview, import): `run` runs one,
  // `enabled` answers whether it is available now (unset: greyed out).
  void SetCommandRunner(std::function<void(uint32_t)> run, std::function<bool(uint32_t)> enabled = {});
  // The panel's questions; message boxes unless replaced (tests).
  void SetPrompts(std::function<bool(const std::string&)> ask_ok_cancel,
                  std::function<void(const std::string&)> show_message);

  void InitBar();
  // After New and Open: one row per scene, row 0 selected.
  void FillList();
  // After an import: rebuilt, keeping the selected row (row 0 when it is gone).
  void RefreshList();

  // "シーン" followed by one more than the largest number found after that
  // prefix among the scene names (CP932).
  static std::string MakeDefaultSceneName(const CMovie& movie);

  void OnAddScene();
  void OnDuplicateScene();
  void OnDeleteScene();
  void OnImportScene();
  void OnScenePreview();
  // Starts the in-place rename of the selected row.
  void BeginRename();
  // The end of a rename of `row` with the typed text; false keeps the old name.
  bool OnEndLabelEdit(int row, const QString& typed);
  // Makes the selected row's scene the one being edited, when it is not yet.
  void SyncCurrentScene();
  // Selects the current scene's row when no row is selected.
  void ReselectCurrentScene();

  // The 4-byte drag record of a row under the scene list format.
  std::unique_ptr<QMimeData> CreateDragMimeData(int row) const;
  // The index in a drag record; -1 when the data is no valid record.
  static int ReadDragIndex(const QMimeData* mime);
  // The character id in a character drag record; 0 when there is none.
  static int32_t ReadCharacterId(const QMimeData* mime);

  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) override;
  MsgHandle handle() const { return handle_; }

  CLockableListCtrl* list() const { return list_; }
  QToolButton* button(uint32_t id) const;
  int SelectedRow() const;
  void SelectRow(int row);
  bool IsLabelEditing() const { return label_editing_; }
  // Runs the enable rules on the buttons and the context menu's items.
  void UpdateCommands();
  QMenu* context_menu() const { return menu_; }
  bool IsCommandEnabled(uint32_t id) const;
  void RunCommand(uint32_t id);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  // Drags over the panel outside the list's rows: the header above them and
  // the band under the list.
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  friend class SceneNameDelegate;
  void Modified();
  void LayoutControls();
  void FitColumn();
  QTreeWidgetItem* MakeItem(const CTimeline* scene) const;
  void InsertSceneRow(int index, std::unique_ptr<CTimeline> scene);
  bool HasClashingLabels(const CTimeline& scene) const;
  bool AskOkCancel(const std::string& text_utf8);
  void ShowMessage(const std::string& text_utf8);
  // The row a drop at a point in panel coordinates lands on: the row that
  // contains it, 0 above the first row, `count` strictly below the last one
  // (when `below_is_end`, else the last row), -1 elsewhere.
  int DropRowAt(QPoint panel_point, bool below_is_end) const;
  LRESULT OnSceneListDragOver(LPARAM point, bool resting);
  // A drag or a drop reported by `from` (the panel or the list's rows).
  void DragMove(QDragMoveEvent* e, const QWidget* from);
  void Drop(QDropEvent* e, const QWidget* from);
  void EndDragOver();
  void OnDragTimer();
  LRESULT OnDropScene(LPARAM point, int source);
  LRESULT OnDropSprite(LPARAM point, int32_t id);
  void StartDrag();

  MsgHandle handle_ = 0;
  CMovie* movie_ = nullptr;
  std::function<void()> on_modified_;
  std::function<void(uint32_t)> run_command_;
  std::function<bool(uint32_t)> command_enabled_;
  std::function<bool(const std::string&)> ask_ok_cancel_;
  std::function<void(const std::string&)> show_message_;
  CLockableListCtrl* list_ = nullptr;
  QMenu* menu_ = nullptr;
  std::map<uint32_t, QToolButton*> buttons_;
  bool refreshing_ = false;
  bool label_editing_ = false;
  bool pressed_ = false;
  QPoint press_pos_;
  // Drag hover: the pointer's last point, where it stood at the last tick,
  // and whether the data over the panel is something it takes.
  QTimer* drag_timer_ = nullptr;
  QPoint drag_point_{-1, -1};
  QPoint drag_tick_point_{-1, -1};
  bool drag_acceptable_ = false;
  DragHoverWatch drag_hover_;
};

}  // namespace morva
