#pragma once
// The main window: owns the movie of the open document and answers the
// private messages about it. Its work is split by concern: the message hub,
// status panes and title here; menus and command states in
// main_frame_commands.cpp; docks and layout in main_frame_panels.cpp; the
// edit-target stack in main_frame_edit_targets.cpp; movie commands in
// main_frame_movie.cpp; publishing and previews in main_frame_output.cpp.

#include <QMainWindow>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/archive.h"
#include "platform/geometry.h"
#include "platform/messages.h"
#include "swf/projector_output.h"
#include "swf/publish_options.h"
#include "swf/screen_saver_trailer.h"
#include "ui/frame/mascot_jorin_doc.h"

class QAction;
class QComboBox;
class QDialog;
class QDockWidget;
class QLabel;
class QMenu;
class QToolBar;

namespace morva {

class CLayer;
class CTimeline;
class DockSizeKeeper;
class CTextCharacter;
class CMascotJorinApp;
class CMascotJorinView;

struct PreviewEnvironment;
class CMainStatusBar;
class CMoviePropertiesDlg;
class CCharacterLibraryBar;
class CMotionLibraryBar;
class CMovieSceneBar;
class CShapeLibraryBar;

// The six panels, each a dock that floats or docks.
enum class PanelId { CharacterLibrary, Scene, MotionLibrary, MovieTimeline, ShapeLibrary, ButtonTimeline };
inline constexpr int kPanelCount = 6;

// The content shift for a size change with an anchor of the 3 x 3 grid.
POINT AnchorShift(int anchor, int dw, int dh);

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

  // Runs a command: the view first, then a handler set by a panel, then the
  // frame. A command nobody can run now does nothing.
  bool OnCommand(uint32_t id);
  // Back to the status bar's idle text; runs after every command.
  void ShowIdleStatusText();
  QAction* ActionFor(uint32_t id) const;
  // Whether a command can run now: the view's answer for its commands, the
  // handler's for commands set with SetCommandHandler, the frame's own for
  // the rest; false for commands nobody has taken on yet.
  bool IsCommandEnabled(uint32_t id) const;
  // The enable pass over every menu item and toolbar button.
  void UpdateCommandStates();
  // A command whose window lives elsewhere: `run` runs it, `enabled` answers
  // the enable pass (always enabled without it). Until a handler is set,
  // commands of windows still to come stay greyed out.
  void SetCommandHandler(uint32_t id, std::function<void()> run, std::function<bool()> enabled = {});

  // ---- Panels.
  // The dock of a panel; it exists from construction with its caption.
  QDockWidget* PanelDock(PanelId id) const { return docks_[static_cast<size_t>(id)]; }
  // Replaces the empty shell inside the dock; the dock takes ownership.
  void SetPanelWidget(PanelId id, QWidget* widget);
  // The dock's floating or docked place, size and visibility as the default
  // layout gives them; the layout reset keeps the shape library panel where
  // it is.
  void ApplyDefaultLayout(bool keep_shape_library = false);
  // The panels' places, the frame's rectangle and the status bar, written
  // at close; read at start-up only on a screen of the same size. False when
  // the default layout stands (nothing saved, another screen, damaged).
  void SaveLayout();
  bool RestoreLayout();
  // The panel's own message target: the frame sends it the refresh messages
  // (UWM_REFRESH_TIMELINE_*, UWM_REFRESH_CHARACTER_LIBRARY, UWM_NEW_DOCUMENT
  // after every reset and load) and names it in UWM_GET_TIMELINE_BAR.
  void SetPanelTarget(PanelId id, MsgHandle target) { panel_targets_[static_cast<size_t>(id)] = target; }
  MsgHandle PanelTarget(PanelId id) const { return panel_targets_[static_cast<size_t>(id)]; }
  LRESULT SendToPanel(PanelId id, uint32_t msg, WPARAM w, LPARAM l);
  // Binds a timeline panel to the edit target whenever it is shown for one.
  void SetTimelineBinder(PanelId id, std::function<void(CTimeline*)> bind) { timeline_binders_[id] = std::move(bind); }
  // "ムービータイムライン - [シーン：name]", "... [スプライト：name]" or "ボタン - [name]".
  static QString TimelineCaption(const CTimeline* target);
  // The timeline panel that shows `target`: the button panel for a button.
  static PanelId TimelinePanelOf(const CTimeline* target);
  CMotionLibraryBar* motion_library_bar() const { return motion_library_bar_; }
  CShapeLibraryBar* shape_library_bar() const { return shape_library_bar_; }

  // The caption from the document's title and the template.
  void OnUpdateFrameTitle();
  void RebuildRecentFileMenu();
  // A pane of the status bar; pane 1 shows the stage zoom.
  void SetPaneText(int pane, const QString& text);
  // Asks before the layout reset; a test may answer instead.
  void SetConfirm(std::function<bool(const QString&)> confirm) { confirm_ = std::move(confirm); }
  QString PaneText(int pane) const;
  // Writes the zoom (asked of the view), size and frame-rate panes.
  void UpdateMoviePanes(bool with_zoom);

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

  // ---- Movie commands.
  void OnMovieProperties();
  // Stores what the movie properties dialog confirmed: a new size shifts
  // every scene's layers for the anchor (each scene one undo step).
  void ApplyMovieProperties(float rate, int width, int height, COLORREF background, int anchor);
  // Runs the movie properties dialog instead of exec (tests): the dialog is
  // filled; true stands for OK.
  void SetMoviePropertiesRunner(std::function<bool(CMoviePropertiesDlg&)> run) {
    movie_properties_runner_ = std::move(run);
  }
  // Opens the current layer's button or sprite for editing above the
  // current edit target.
  void OnEditButtonOrSprite();
  bool CanEditButtonOrSprite(int32_t type) const;
  // ファイル → インポート (32877, 32878, 32879): characters, mascot motions or
  // scenes of another document, chosen in the import dialog.
  void OnImport(uint32_t id);
  // The current layer's text or shape in its editing dialog (32871).
  void OnEditCharacter();
  // The stage's text tool edits a text here: 1 when confirmed.
  int EditTextOfStage(CTextCharacter& text);
  // The selected library character, a button or a sprite, in the player.
  void PreviewLibraryCharacter(int32_t id);
  // A mascot's initial pose adjustment in the pose builder.
  void AdjustInitialPose(int32_t id);
  // Runs the import dialogs (already prepared) and the character editing
  // dialogs instead of exec (tests); answers the dialog's result.
  void SetModalRunner(std::function<int(QDialog&)> run) { modal_runner_ = std::move(run); }

  // ---- Outputs.
  void OnPublish();
  // 32920, 32921, 32880, 32916 and 32917: the movie (or part of it) in the player.
  void RunPreview(uint32_t id);
  void OnScreenSaverOutput();
  void OnProjectorOutput();
  // Back to the stored options, with empty output paths (every New and Open).
  void ReloadOutputOptions();
  // The scenes an output writes: all, or the current one for scene choice 1.
  std::vector<CTimeline*> OutputScenes(int32_t scene_choice) const;
  // The dialogs, boxes and progress of the outputs; tests install their own.
  IPublishUi& publish_ui();
  void SetPublishUi(IPublishUi* ui) { publish_ui_ = ui; }
  // Runs the screen-saver or projector dialog instead of exec (tests): the
  // trailer, the options and the path in and out; true stands for OK.
  void SetOutputDialogRunner(std::function<bool(uint32_t, void*, SwfPublishOptions*, std::string&)> run) {
    output_dialog_runner_ = std::move(run);
  }
  SwfPublishOptions m_SwfPublishOptions;
  ScreenSaverTrailer m_ScreenSaverTrailer;
  ProjectorTrailer m_ProjectorTrailer;
  std::string m_strScreenSaverPath;
  std::string m_strProjectorPath;

  // ---- Answers to the panels' questions.
  int OnIsCharacterUsed(int32_t id) const;
  int OnIsLayerNameFree(const char* name, const CLayer* layer) const;
  int OnCountFrameLabels(const char* name, bool all_scenes) const;
  // Undo and redo on the current edit target; false when nothing changed.
  bool OnEditUndo();
  bool OnEditRedo();
  // Enables undo and redo as the current edit target allows.
  void UpdateUndoCommands();
  // The toolbar's tool buttons show the stage's tool.
  void UpdateToolChecks();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Carries out a command for OnCommand.
  bool DispatchCommand(uint32_t id);
  // Builds the panels' contents; one block per panel.
  void CreatePanels();
  void CreateDocks();
  // Points the hosted panels at the current movie and fills each once: when
  // the movie is emptied (every New and Open) and when Open replaces it.
  void BindPanelsToMovie();
  // The panel the ウインドウ menu command `id` shows or hides.
  QDockWidget* DockForCommand(uint32_t id) const;
  void TogglePanel(uint32_t id);
  void ShowTimelinePanel(CTimeline* target);
  void OnResetLayout();
  void BringShapeLibraryOntoDesktop();
  // Brings the whole frame (caption, borders, status bar) and the floating
  // panels onto the screen's free area; runs once the window manager has
  // framed and placed the window.
  void KeepWholeOnScreen();
  // Tells the view (and the shape library) the movie's size and colour.
  void SendStageProperties();
  void SendShapeLibraryStageProperties();
  bool AskYesNo(const std::string& utf8);
  // What a preview needs: the outputs' dialogs, the launcher, the player's
  // folder and the temporary movie's path.
  PreviewEnvironment MakePreviewEnvironment();
  // The help context of the focused panel or window; 0 for none.
  uint32_t FocusedHelpContext() const;
  // The frame carries the command out itself.
  bool IsFrameCommand(uint32_t id) const;
  // Someone can carry the command out (the view, a handler or the frame).
  bool HasTaker(uint32_t id) const;
  void UpdatePanelChecks();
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
  struct CommandHandler {
    std::function<void()> run;
    std::function<bool()> enabled;
  };
  std::map<uint32_t, CommandHandler> handlers_;
  std::array<QDockWidget*, kPanelCount> docks_{};
  DockSizeKeeper* dock_sizes_ = nullptr;
  std::array<MsgHandle, kPanelCount> panel_targets_{};
  std::map<PanelId, std::function<void(CTimeline*)>> timeline_binders_;
  CMotionLibraryBar* motion_library_bar_ = nullptr;
  CCharacterLibraryBar* character_library_bar_ = nullptr;
  CMovieSceneBar* scene_bar_ = nullptr;
  CShapeLibraryBar* shape_library_bar_ = nullptr;
  bool shape_library_ready_ = false;
  // Set once the first showing is set to be brought onto the screen.
  bool placed_on_screen_ = false;
  // The window took its place and size from the saved settings.
  bool saved_place_restored_ = false;
  std::function<bool(const QString&)> confirm_;
  std::function<bool(CMoviePropertiesDlg&)> movie_properties_runner_;
  std::function<int(QDialog&)> modal_runner_;
  IPublishUi* publish_ui_ = nullptr;
  std::unique_ptr<IPublishUi> own_publish_ui_;
  std::function<bool(uint32_t, void*, SwfPublishOptions*, std::string&)> output_dialog_runner_;
  QMenu* file_menu_ = nullptr;
  QAction* recent_separator_ = nullptr;
  QAction* recent_placeholder_ = nullptr;
  std::vector<QAction*> recent_actions_;
  CMainStatusBar* status_bar_ = nullptr;
  QToolBar* tool_bar_ = nullptr;
  QMenu* zoom_menu_ = nullptr;
  QComboBox* m_wndEditTargetList = nullptr;
  std::vector<CTimeline*> m_EditTargets;  // not owned
  int m_nCurrentEditTarget = -1;
};

}  // namespace morva
