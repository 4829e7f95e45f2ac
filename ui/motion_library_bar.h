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

#include "platform/messages.h"

class QMimeData;

namespace morva {

class CCharacter;
class CCharacterLibrary;
class CMascotAction;
class CMotionLibrary;

inline constexpr int kMotionLibraryHelpContext = 154;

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

 private:
  void SelectRowByName(const std::string& name_cp932);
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
};

}  // namespace morva
