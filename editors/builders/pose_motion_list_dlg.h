#pragma once
// The picker: lists the poses and/or motions of the motion library and
// returns the library index of the one chosen.

#include <QDialog>
#include <QString>

#include "platform/messages.h"

class QTreeWidget;

namespace morva {

class CMascotAction;
class CMotionLibrary;

inline constexpr int kPickPoses = 0x1;
inline constexpr int kPickMotions = 0x2;

inline constexpr const char* kPickKeyPoseTitle = "キーフレームとして挿入するポーズの選択";
inline constexpr const char* kPickLayerTitle = "レイヤードに挿入するポーズまたはモーションの選択";

class CPoseMotionListDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CPoseMotionListDlg(QWidget* parent = nullptr);
  // Fills the list from the members; DoModal runs it then the dialog.
  void InitDialog();
  int DoModal();
  int GetSelectedIndex() const { return selected_; }

  QString m_strCaption = QStringLiteral("リスト");
  int m_nFilter = 0;
  CMotionLibrary* m_pLibrary = nullptr;

  QTreeWidget* list() const { return list_; }

 public slots:
  void accept() override;

 private:
  QTreeWidget* list_ = nullptr;
  int selected_ = -1;
};

// Asks `builder` for the document's motion library and lets the user pick
// one of its items with the picker; null when cancelled or without a
// library.
const CMascotAction* PickFromMotionLibrary(QWidget* parent, MsgHandle builder, const char* caption, int filter);

}  // namespace morva
