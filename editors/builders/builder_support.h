#pragma once
// What the pose, motion and layered-motion builders share: the mascot
// canvas (the figure drawn into a 2R x 2R picture standing on a
// checkerboard), the movie's frame rate and playback pacing, the owner
// protocol messages and the name texts.

#include <QColor>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/messages.h"
#include "platform/region.h"

class QAction;
class QHelpEvent;
class QKeyEvent;
class QLineEdit;
class QPainter;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QWidget;

namespace morva {

class CMascotCharacter;
class CMascotPose;
class CPlaybackProgressDlg;
class CPreviewCanvas;

// Texts the builders show.
inline constexpr const char* kMsgPoseNameEmpty = "このポーズの名前を設定してください。";
inline constexpr const char* kMsgMotionNameEmpty = "このモーションの名前を設定してください。";
inline constexpr const char* kMsgNameTaken = "名前' %1 ' はすでに存在します。別の名前をつけてください。";

// The Shift-JIS bytes of the model as text, and back (nullopt-free: text
// the guard let through always converts).
QString FromCp932(const std::string& cp932);
std::string ToCp932(const QString& text);

// The figure's pixels as a Qt clip region.
QRegion ToQRegion(const Region& region);

// Fills `client` minus the figure with the 8 x 8 checkerboard of 4 x 4
// white and light-grey squares the builders stand figures on. `figure` is
// in client coordinates.
void FillCheckerboard(QPainter& painter, const QRect& client, const QRegion& figure);

// The canvas-paint answer the builders share: before the picture is copied
// only the figure's own pixels are let through; afterwards the rest of the
// client stands on the checkerboard. `origin` is the canvas's scroll origin.
void PaintFigureClip(QPainter& painter, const QWidget& canvas, const Region& drawn, bool before_copy);

// The frame ticks of the builders' rulers and bands, 7 pixels per frame
// from x `left` on (frame `first` there) up to `right`: a line over the
// whole band at every fifth frame, a short one over its lowest 4 pixels at
// the others; with `numbers` the fifth frames are labelled, or every tenth
// (twentieth, ...) where the numbers are too wide for five columns. The
// painter's pen and font draw them.
void PaintFrameTicks(QPainter& painter, int left, int right, int top, int height, int first, bool numbers);

// The current-frame mark of the builders' rulers and bands: the 8-pixel
// column from x across `band` below its top line, kept inside the band.
void PaintCurrentFrameMark(QPainter& painter, const QRect& band, int x);

// The frame ruler of the frame strip and the motion layer timeline: a
// light-grey box over `band` outlined in the painter's pen, the
// current-frame mark at column x and the numbered ticks from frame `first`.
void PaintFrameRuler(QPainter& painter, const QRect& band, int first, int current_x);

// Scrolls `bar` so that `frame` stands first, unless it already stands
// strictly inside the `columns` frames shown; false when nothing scrolled.
// The bar's own change signal is held back: the caller repaints.
bool ScrollFrameIntoView(QScrollBar& bar, int frame, int columns);

// The hover text of a custom-painted widget for a help event: `text`, or
// none when it is empty.
void ShowHoverText(QWidget& widget, const QHelpEvent& event, const QString& text);

// The commands of the frame strip and the motion layer timeline are
// actions of the widget carrying their id in their data; `run` gets the id.
QAction* AddCommandAction(QWidget& owner, uint32_t id, const QString& text, std::function<void(uint32_t)> run);
QAction* FindCommandAction(const QWidget& owner, uint32_t id);
// The enable pass before a menu shows.
void UpdateCommandActions(const QWidget& owner, const std::function<bool(uint32_t)>& enabled);

// Clears the canvas picture and draws the pose with its body's registration
// point at the picture's centre (R, R); `drawn` receives the figure's pixels.
void RenderMascotPose(CPreviewCanvas& canvas, CMascotCharacter* mascot, const CMascotPose& pose, Region& drawn);

// Readies a canvas of 2R x 2R for `mascot` (at least 1 x 1) and returns R.
int PrepareMascotCanvas(CPreviewCanvas& canvas, CMascotCharacter* mascot, MsgHandle target);

// The movie's frame rate: the main window's movie when there is one, else
// the default rate. Tests may fix it (0 goes back to the movie's).
float BuilderFrameRate();
void SetBuilderFrameRateForTest(float rate);
// Milliseconds per frame at `rate`, truncated.
int FramePeriodMs(float rate);

// Sends a protocol message on to a builder's owner; 0 when it has none.
LRESULT SendToOwner(MsgHandle owner, uint32_t msg, WPARAM w, LPARAM l);

// The parts every builder window has: the canvas in a scrolling area, the
// name edit (Shift-JIS text only) and the bottom-row buttons, none of them
// the default, since Enter does nothing in a builder.
QScrollArea* MakeCanvasArea(QWidget* parent, CPreviewCanvas* canvas);
QLineEdit* MakeBuilderNameEdit(QWidget* parent);
QPushButton* MakeBuilderButton(QWidget* parent, const QString& text);
// True, with the event taken, for the Enter keys.
bool SwallowEnter(QKeyEvent* event);

// The OK check of a builder's name: an empty name gets `empty_message`; a
// name is accepted when the check is skipped or the owner answers the name
// check (lParam the mode) with non-zero, else the name-taken message shows.
bool AcceptBuilderName(const std::string& name, const char* empty_message, bool skip_check, MsgHandle owner,
                       int mode);

// Playback in a builder: frames from `start` to the end, then from 0 again,
// `show` drawing each one, at the movie's frame rate behind the playback
// dialog (which disables `owner`) until that dialog is aborted. The length
// is asked again at every frame. `hook` (tests) sees every frame shown and
// every pause poll. The dialog stands beside `playing`, the widget that
// shows the frames.
void PlayBuilderFrames(QWidget* owner, int start, const std::function<int()>& length,
                       const std::function<void(int)>& show,
                       const std::function<void(CPlaybackProgressDlg&, int)>& hook, const QWidget* playing = nullptr);

// Waits until `deadline_ms` of the steady clock while the window system's
// events keep flowing (playback pacing).
void WaitKeepingEventsFlowing(int64_t deadline_ms);
int64_t SteadyMs();

}  // namespace morva
