#pragma once
// The action editor: the actions of one keyframe of an ACTION layer, each a
// ready SWF action picked from a list with at most two arguments, and the
// layer's name. For a keyframe in a button's timeline it also edits the
// button events (condition bits) and the key that run the actions.

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace morva {

class CActionRecList;
class CLayer;
struct ActionRecord;

inline constexpr int kActionEditTemplateFrame = 196;
inline constexpr int kActionEditTemplateButton = 205;
inline constexpr int kActionEditChanged = 1088;

// Commands of the editor's buttons, context menu and accelerators.
inline constexpr uint32_t ID_RECORD_INSERT = 32859;
inline constexpr uint32_t ID_RECORD_DELETE = 32860;
inline constexpr uint32_t ID_RECORD_COPY = 32861;
inline constexpr uint32_t ID_RECORD_PASTE = 32862;
inline constexpr uint32_t ID_RECORD_CHANGE_ACTION = 32913;

inline constexpr const char* kMsgNoButtonEvent = "イベントが指定されていません。１つ以上のイベントが必要です。";
inline constexpr const char* kActionListEnd = "--- END ---";

class CActionEditDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CActionEditDlg(int templateId, QWidget* parent = nullptr);
  ~CActionEditDlg() override;

  // Set by the caller before DoModal; flags and key are read back after
  // kActionEditChanged in a button's timeline.
  std::string m_strLayerName;  // Shift-JIS
  CActionRecList* m_pRecList = nullptr;
  CLayer* m_pLayer = nullptr;
  uint8_t m_nFlags = 0;
  uint8_t m_nKey = 0;

  int DoModal();
  void OnInitDialog();
  int template_id() const { return template_; }

  // Commands; each checks its own condition again.
  bool IsCommandEnabled(uint32_t id) const;
  void OnCommand(uint32_t id);
  void OnOK();

  // The picker over a row: a choice (index into the picker) and its close.
  void OnPickerSelChange(int index);
  void OnPickerCloseUp();
  void OpenPicker(int row);

  int shown_row() const { return shown_row_; }
  int selected_row() const;
  void SelectRow(int row);
  // Applies a changed argument edit (0 first, 1 second) to the shown row.
  void ApplyArgument(int which);
  // Drops the record block before `row` (a drop on the list); true when
  // inserted. The last-drop index follows.
  bool DropRecordAt(int row, const QByteArray& block);
  // The list row a point in the list's viewport lands on; -1 refused.
  int DropRowAt(QPoint viewportPoint) const;

  QLineEdit* layer_name = nullptr;
  QTreeWidget* list = nullptr;
  QComboBox* picker = nullptr;
  std::array<QLabel*, 2> arg_label{};
  std::array<QLineEdit*, 2> arg_edit{};
  QPushButton* insert_button = nullptr;
  QPushButton* copy_button = nullptr;
  QPushButton* paste_button = nullptr;
  QPushButton* delete_button = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  // Button events in the order of their bits, and the key.
  std::array<QCheckBox*, 7> events{};
  QCheckBox* key_press = nullptr;
  QComboBox* key_list = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int RecordCount() const;
  void FillRow(int row);
  void InsertListRow(int row);
  void ShowArguments(const ActionRecord* record);
  void ShowRow(int row);
  void OnSelectionChanged();
  void InsertAction(int row, uint8_t code);
  void ChangeAction(int row, uint8_t code);
  void OnInsert();
  void OnCopy();
  void OnPaste();
  void OnDelete();
  void UpdateButtons();
  void ShowContextMenu(QPoint global);
  void StartDrag(int row);
  bool ReadEvents(uint8_t& flags, uint8_t& key) const;

  int template_;
  int shown_row_ = -1;
  int last_drop_ = -1;
  bool picker_open_ = false;
  QPoint press_pos_;
  int press_row_ = -1;
  QTimer* paste_timer_ = nullptr;
};

}  // namespace morva
