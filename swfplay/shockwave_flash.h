#pragma once
// The movie control the player and the screen saver hold: the playback
// engine wrapped as a widget. One member per control property or method the
// programs use; frame numbers are zero-based. The movie's fscommand actions
// arrive as the FSCommand signal.

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "swfplay/swf_player.h"

namespace morva {

class CShockwaveFlash : public QWidget, private swfplay::SwfPlayerHost {
  Q_OBJECT

 public:
  // The control's own print command id, also reachable as a widget call.
  static constexpr int kPrintCommand = 20054;

  explicit CShockwaveFlash(QWidget* parent = nullptr);
  ~CShockwaveFlash() override;

  // ----- properties and methods -----
  long GetReadyState() const;
  long GetTotalFrames() const;
  void SetScaleMode(long mode);  // 0 show all, 3 no scale
  long GetScaleMode() const;
  void SetBackgroundColor(long rgb);  // 0x00RRGGBB
  long GetBackgroundColor() const;
  // Loads the movie at `path`; an empty or damaged file leaves the control
  // empty (no frames), as the control shows nothing for a file it cannot read.
  void SetMovie(const QString& path);
  QString GetMovie() const { return movie_path_; }
  long GetFrameNum() const;
  void SetFrameNum(long frame);
  void Play();
  void Stop();
  void Back();
  void Forward();
  void Rewind();
  void StopPlay();
  void GotoFrame(long frame);
  bool IsPlaying() const;
  void SetBase(const QString& base);
  QString GetBase() const;
  bool GetLoop() const;
  void SetLoop(bool loop);

  // The print command. Prints the current frame when print support is
  // built in and the user accepts the dialog; returns false (and says why
  // in `last_print_error`) otherwise.
  bool Print();
  QString last_print_error() const { return last_print_error_; }
  static bool PrintSupported();

  // Sound output; nullptr turns sound off. The program's shared output is
  // used from construction.
  void SetAudioOutput(AudioOutput* audio);

  // The movie's current frame as drawn in the widget's size, drawn anew
  // (printing, tests).
  QImage RenderFrame() const;

  // Pages a movie may open: absolute http, https and mailto addresses only.
  static bool IsOpenableUrl(const std::string& url);
  // Replaces the desktop's opener (tests). The opener sees only URLs that
  // passed IsOpenableUrl.
  void SetUrlOpener(std::function<void(const QString&)> opener) { url_opener_ = std::move(opener); }

  // The engine, for owners that need more than the members above.
  swfplay::SwfPlayer& engine() { return *player_; }
  // Plays one frame tick now, as the frame timer does.
  void TickNow();
  bool frame_timer_active() const { return timer_.isActive(); }
  // The focused input field's caret blinks: shown for kCaretBlinkMs, hidden
  // for as long, and shown again at once whenever the field changes.
  static constexpr int kCaretBlinkMs = 500;
  bool caret_timer_active() const { return caret_timer_.isActive(); }
  // Whether the caret shows now: a field has the keyboard, the control has
  // it in the active window, and the blink is in its shown half.
  bool caret_shown() const { return caret_on_ && CaretMayShow(); }
  // A picture the processor clock cut short is drawn again once the
  // display has rested this long, and again after twice as long if that
  // drawing is cut too, up to kCutRedraws drawings of one display.
  static constexpr int kCutRedrawMs = 100;
  static constexpr int kCutRedraws = 5;
  bool cut_redraw_pending() const { return cut_redraw_timer_.isActive(); }

 signals:
  void FSCommand(const QString& command, const QString& args);
  // The current frame or the playing state changed.
  void FrameChanged(int frame);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 public:
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
 private:
  void OnFSCommand(const std::string& command, const std::string& args) override;
  void OnOpenUrl(const std::string& url, const std::string& target) override;
  void OnMouseVisibility(bool visible) override;
  // The pointer over the movie: hidden while the movie hides it, a hand
  // over a button, else whatever the owner shows (it may hide it too).
  void UpdateCursor();
  // Tells the movie where the pointer rests when it is over the control
  // though no event of the pointer's said so: the control came, grew or
  // moved under it, or a movie is about to load.
  void FindRestingPointer();
  // A key going down or up: the movie's key state and key clip events.
  void ForwardKeyState(QKeyEvent* event, bool down);
  // Typing into the movie's focused input field; false when the key is
  // not one a field takes.
  bool TypeIntoField(QKeyEvent* event);
  void UpdateTimer();
  void AfterChange();
  // The caret's blink: it starts shown when a field gets the keyboard or
  // changes, and stops with the focus.
  void UpdateCaretBlink(bool restart);
  void BlinkCaret();
  // Whether the keyboard comes to this control: it has the focus in the
  // active window. The caret shows and blinks only then.
  bool CaretMayShow() const;
  // Tells input methods where the caret is when it moved since they were
  // last told.
  void UpdateInputMethodCaret();
  // Whether the picture drawn last still shows the movie as it is now at
  // the widget's size.
  bool PictureIsCurrent();
  // The picture paintEvent shows: the last one while it is current, else
  // the frame drawn again.
  const QImage& CurrentPicture();

  std::unique_ptr<swfplay::SwfPlayer> player_;
  QTimer timer_;
  QString movie_path_;
  QString last_print_error_;
  int last_frame_ = -1;
  QImage picture_;
  swfplay::SwfDisplaySignature picture_signature_;  // what picture_ was drawn from
  bool picture_stale_ = false;                      // a change found picture_ out of date
  // The caret picture_ leaves out, drawn over it while the blink shows it.
  swfplay::SwfPlayer::CaretMark picture_caret_;
  QTimer caret_timer_;
  bool caret_on_ = true;
  // A picture cut short: what it was drawn from, how many drawings of that
  // display were cut in a row, and the one-shot timer that draws it again.
  swfplay::SwfDisplaySignature cut_signature_;
  int cut_drawings_ = 0;
  QTimer cut_redraw_timer_;
  QRect input_method_caret_;     // where input methods were last told the caret is
  bool pointer_hidden_ = false;  // by the movie (Mouse.hide)
  std::function<void(const QString&)> url_opener_;
};

}  // namespace morva
