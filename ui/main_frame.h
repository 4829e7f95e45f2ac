#pragma once
// The main window: owns the movie of the open document and answers the
// private messages about it. Panels, toolbar and status bar join later.

#include <QMainWindow>

#include <map>
#include <memory>
#include <vector>

#include "platform/archive.h"
#include "platform/messages.h"
#include "ui/mascot_jorin_doc.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;

namespace morva {

class CLayer;
class CTimeline;
class CMascotJorinApp;
class CMascotJorinView;

class CMainFrame : public QMainWindow, public IMessageTarget, public IDocumentBody {
  Q_OBJECT

 public:
  explicit CMainFrame(CMascotJorinApp& app);
  ~CMainFrame() override;

  // IDocumentBody
  CMovie& movie() override { return *m_pMovie; }
  void ReplaceMovie(std::unique_ptr<CMovie> movie) override;

  // The document body after the header.
  void Serialize(Archive& ar);

  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) override;
  MsgHandle handle() const { return target_.handle(); }

  CMascotJorinView* view() const { return m_pView; }
  void SetView(CMascotJorinView* view);

  // Runs a command: the view first, then the frame.
  bool OnCommand(uint32_t id);
  QAction* ActionFor(uint32_t id) const;

  // The caption from the document's title and the template.
  void OnUpdateFrameTitle();
  void RebuildRecentFileMenu();
  // A pane of the status bar; pane 1 shows the stage zoom.
  void SetPaneText(int pane, const QString& text);
  QString PaneText(int pane) const;

  // ---- Edit-target stack: entry 0 is the current scene, the entries above
  // it the button and sprite timelines opened from the entry below.
  // The current edit target; the current scene while the stack is empty.
  CTimeline* GetCurrentEditTarget() const;
  const std::vector<CTimeline*>& edit_targets() const { return m_EditTargets; }
  int current_edit_target() const { return m_nCurrentEditTarget; }
  QComboBox* edit_target_list() const { return m_wndEditTargetList; }
  // Cuts the stack to the list's selection and shows that timeline.
  void SelectEditTarget();
  // 0 when `timeline` is already above the scene (nothing changes), 1 pushed.
  int PushEditTarget(CTimeline* timeline, bool reset);
  int OnPopEditTarget();
  // The scene becomes the only edit target; false for an index outside the scenes.
  bool OnSelectScene(int index);
  int OnCharacterDeleted(int32_t id);
  int OnRefreshEditTargetNames();

  // ---- Answers to the panels' questions.
  int OnIsCharacterUsed(int32_t id) const;
  int OnIsLayerNameFree(const char* name, const CLayer* layer) const;
  int OnCountFrameLabels(const char* name, bool all_scenes) const;
  // Undo and redo on the current edit target; false when nothing changed.
  bool OnEditUndo();
  bool OnEditRedo();
  // Enables undo and redo as the current edit target allows.
  void UpdateUndoCommands();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* AddCommand(QMenu* menu, const QString& text, uint32_t id, const QKeySequence& shortcut = {});
  void CreateMenus();
  void CreateToolBar();
  // Empties the stack and the list; the timelines may be about to go.
  void ClearEditTargets();
  void AfterUndoOrRedo();
  void SetDocumentModified();

  CMascotJorinApp& app_;
  std::unique_ptr<CMovie> m_pMovie;
  CMascotJorinView* m_pView = nullptr;
  ScopedMessageTarget target_;
  std::map<uint32_t, QAction*> actions_;
  QMenu* file_menu_ = nullptr;
  QAction* recent_separator_ = nullptr;
  QAction* recent_placeholder_ = nullptr;
  std::vector<QAction*> recent_actions_;
  QLabel* zoom_pane_ = nullptr;
  QToolBar* tool_bar_ = nullptr;
  QComboBox* m_wndEditTargetList = nullptr;
  std::vector<CTimeline*> m_EditTargets;  // not owned
  int m_nCurrentEditTarget = -1;
};

}  // namespace morva
