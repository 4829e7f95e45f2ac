#pragma once
// The player's only view: the movie control in one of four display modes,
// the playback commands, the frame slider and counter kept in step, the
// movie's fscommands, and files dropped on the window.

#include <QLabel>
#include <QScrollArea>
#include <QSize>
#include <QRect>
#include <QSlider>

#include <functional>

#include "player/player_doc.h"
#include "swfplay/shockwave_flash.h"

namespace morva::player {

// Where the control goes in the scrolled content for a display mode.
struct ViewLayout {
  QSize content;  // the scrolled area; the client size when nothing scrolls
  QRect control;  // in content coordinates
  long scale_mode = 0;
};
// mode: 0 actual size widened to the client, 1 fit, 2 fit with the outside
// hidden, 3 actual size with the outside hidden. `movie` is the frame
// rectangle in pixels (ignored for a compressed movie).
ViewLayout ComputeViewLayout(int mode, bool compressed, QRect movie, QSize client);

// What an fscommand of the movie asks of the main window.
struct FSCommandAction {
  enum class Kind { kNone, kSend, kPost };
  Kind kind = Kind::kNone;
  int command = 0;
  bool release_capture = false;
};
FSCommandAction DecodeFSCommand(const QString& command, const QString& args);

// The counter text: "<frame> / <last frame>", or "0 / 0" without a movie.
QString FrameCounterText(bool loaded, int frame, int total_frames);

class CMorvaSAPlayerView : public QScrollArea {
  Q_OBJECT

 public:
  static constexpr const char* kNoControlText =
      "Flash ムービー再生用 ActiveX コントロールの構築に失敗しました。\n"
      "Macromedia(R) Flash Playerをインストールしてください。";
  static constexpr const char* kNoMovieText = "ムービーが読み込まれてません。";

  // The frame answers the view's questions and carries out the commands the
  // view passes on.
  struct FrameLink {
    std::function<QSlider*()> get_slider;
    std::function<QLabel*()> get_counter;
    std::function<void(int)> send_command;  // carried out now
    std::function<void(int)> post_command;  // carried out from the event loop
    std::function<void(const QString&)> open_file;
  };

  CMorvaSAPlayerView(CMorvaSAPlayerDoc* doc, int initial_mode, QWidget* parent = nullptr);

  void SetFrameLink(FrameLink link) { link_ = std::move(link); }
  CShockwaveFlash* control() { return control_; }
  int display_mode() const { return mode_; }

  // After every new document and every open.
  void OnInitialUpdate();
  // A command for the view; false when the view does not handle `id`.
  bool OnCommand(int id);
  // Whether the view's command `id` is enabled; nullopt for other ids.
  std::optional<bool> IsCommandEnabled(int id) const;
  // The menu text of the two mode commands in the current mode.
  QString CommandText(int id) const;
  // Sets slider position and counter text from the control.
  void UpdateFrameIndicators();
  // The player's UWM_PLAYER_SET_FRAME.
  long OnSetFrame(long frame);
  void HandleFSCommand(const QString& command, const QString& args);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void SetMode(int mode);
  void ApplyLayout();

  CMorvaSAPlayerDoc* doc_;
  QWidget* content_;
  CShockwaveFlash* control_;
  int mode_;
  FrameLink link_;
};

}  // namespace morva::player
