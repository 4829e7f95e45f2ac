#pragma once
// The main window: owns the movie of the open document and answers the
// private messages about it. Panels, toolbar and status bar join later.

#include <QMainWindow>

#include <map>
#include <memory>

#include "platform/archive.h"
#include "platform/messages.h"
#include "ui/mascot_jorin_doc.h"

class QAction;
class QLabel;
class QMenu;

namespace morva {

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

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* AddCommand(QMenu* menu, const QString& text, uint32_t id, const QKeySequence& shortcut = {});
  void CreateMenus();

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
};

}  // namespace morva
