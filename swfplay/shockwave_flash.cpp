#include "swfplay/shockwave_flash.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "swfplay/script/code_page.h"
#include "swfplay/swf_key_codes.h"

#ifdef MORVA_HAVE_PRINT_SUPPORT
#include <QPrintDialog>
#include <QPrinter>
#endif

namespace morva {

using swfplay::TextToUtf8;
using swfplay::Utf8ToText;

namespace {

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// Movie text is Shift-JIS; signals carry Unicode.
QString FromMovieText(const std::string& text) { return QString::fromStdString(TextToUtf8(text)); }

// The movie's codes for the keys that type nothing (button key conditions
// and input fields); 0 for other keys.
int MovieKeyCode(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Left: return 1;
    case Qt::Key_Right: return 2;
    case Qt::Key_Home: return 3;
    case Qt::Key_End: return 4;
    case Qt::Key_Insert: return 5;
    case Qt::Key_Delete: return 6;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Up: return 14;
    case Qt::Key_Down: return 15;
    case Qt::Key_PageUp: return 16;
    case Qt::Key_PageDown: return 17;
    case Qt::Key_Tab: return 18;
    case Qt::Key_Escape: return 19;
    default: return 0;
  }
}

}  // namespace

CShockwaveFlash::CShockwaveFlash(QWidget* parent)
    : QWidget(parent), player_(std::make_unique<swfplay::SwfPlayer>()) {
  player_->SetHost(this);
  player_->SetAudioOutput(&DefaultAudioOutput());
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Input fields of movies take text from input methods (Japanese).
  setAttribute(Qt::WA_InputMethodEnabled);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &CShockwaveFlash::TickNow);
  // The caret is drawn over the picture, so its blink draws only itself.
  player_->SetDrawCaret(false);
  caret_timer_.setInterval(kCaretBlinkMs);
  connect(&caret_timer_, &QTimer::timeout, this, &CShockwaveFlash::BlinkCaret);
}

CShockwaveFlash::~CShockwaveFlash() {
  timer_.stop();
  caret_timer_.stop();
  player_->SetHost(nullptr);
}

long CShockwaveFlash::GetReadyState() const { return player_->ReadyState(); }
long CShockwaveFlash::GetTotalFrames() const { return player_->TotalFrames(); }

void CShockwaveFlash::SetScaleMode(long mode) {
  if (mode < 0 || mode > 3) return;
  player_->SetScaleMode(static_cast<swfplay::SwfScaleMode>(mode));
  update();
}

long CShockwaveFlash::GetScaleMode() const { return static_cast<long>(player_->scale_mode()); }

void CShockwaveFlash::SetBackgroundColor(long rgb) {
  player_->SetBackgroundColor(static_cast<int32_t>(rgb));
  update();
}

long CShockwaveFlash::GetBackgroundColor() const { return player_->BackgroundColor(); }

void CShockwaveFlash::SetMovie(const QString& path) {
  movie_path_ = path;
  // A new movie starts with the pointer shown.
  pointer_hidden_ = false;
  UpdateCursor();
  if (path.isEmpty()) {
    player_->Unload();
  } else {
    // A file that cannot be read leaves the engine empty; the error text
    // stays with the engine.
    player_->LoadMovieFile(path.toStdString());
  }
  last_frame_ = -1;
  AfterChange();
}

long CShockwaveFlash::GetFrameNum() const { return player_->CurrentFrame(); }

void CShockwaveFlash::SetFrameNum(long frame) { GotoFrame(frame); }

void CShockwaveFlash::Play() {
  player_->Play();
  AfterChange();
}

void CShockwaveFlash::Stop() {
  player_->Stop();
  AfterChange();
}

void CShockwaveFlash::StopPlay() { Stop(); }

void CShockwaveFlash::Back() {
  player_->Back();
  AfterChange();
}

void CShockwaveFlash::Forward() {
  player_->Forward();
  AfterChange();
}

void CShockwaveFlash::Rewind() {
  player_->Rewind();
  AfterChange();
}

void CShockwaveFlash::GotoFrame(long frame) {
  const int total = player_->TotalFrames();
  if (total <= 0) return;
  player_->GotoFrame(static_cast<int>(std::clamp<long>(frame, 0, total - 1)));
  AfterChange();
}

bool CShockwaveFlash::IsPlaying() const { return player_->IsPlaying(); }

void CShockwaveFlash::SetBase(const QString& base) { player_->SetBase(base.toStdString()); }
QString CShockwaveFlash::GetBase() const { return QString::fromStdString(player_->Base()); }
bool CShockwaveFlash::GetLoop() const { return player_->loop(); }
void CShockwaveFlash::SetLoop(bool loop) { player_->SetLoop(loop); }

void CShockwaveFlash::SetAudioOutput(AudioOutput* audio) { player_->SetAudioOutput(audio); }

bool CShockwaveFlash::PrintSupported() {
#ifdef MORVA_HAVE_PRINT_SUPPORT
  return true;
#else
  return false;
#endif
}

bool CShockwaveFlash::Print() {
  last_print_error_.clear();
  if (player_->TotalFrames() <= 0) {
    last_print_error_ = QStringLiteral("印刷するムービーがありません。");
    return false;
  }
  const QImage frame = RenderFrame();
#ifdef MORVA_HAVE_PRINT_SUPPORT
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) {
    last_print_error_ = QStringLiteral("印刷は取り消されました。");
    return false;
  }
  QPainter painter(&printer);
  const QRect page = painter.viewport();
  QSize size = frame.size();
  size.scale(page.size(), Qt::KeepAspectRatio);
  painter.setViewport(page.x(), page.y(), size.width(), size.height());
  painter.setWindow(frame.rect());
  painter.drawImage(0, 0, frame);
  return painter.end();
#else
  (void)frame;
  last_print_error_ = QStringLiteral("この環境では印刷できません。");
  return false;
#endif
}

QImage CShockwaveFlash::RenderFrame() const {
  const int w = std::max(1, width());
  const int h = std::max(1, height());
  QImage image = player_->RenderImage(w, h);
  // The caret as the blink shows it now.
  if (caret_on_) {
    QPainter p(&image);
    player_->LastCaret().Draw(p);
  }
  return image;
}

bool CShockwaveFlash::IsOpenableUrl(const std::string& url) {
  for (char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return false;
  }
  if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) {
    const size_t host = url.find("://") + 3;
    return host < url.size() && url[host] != '/';
  }
  return StartsWithNoCase(url, "mailto:") && url.size() > 7;
}

void CShockwaveFlash::TickNow() {
  player_->Tick();
  AfterChange();
}

void CShockwaveFlash::UpdateTimer() {
  // The movie is ticked whenever a tick may change something: a timeline
  // playing on any level (a stopped root stops only itself), clip events,
  // a load or a script's timer. A tick that changes nothing on screen is
  // not drawn again, so ticking a still frame costs little; the clock
  // rests only when a tick provably changes nothing.
  if (!player_->NeedsTicks()) {
    timer_.stop();
    return;
  }
  const int interval = std::max(1, static_cast<int>(std::lround(player_->FrameIntervalMs())));
  if (!timer_.isActive() || timer_.interval() != interval) timer_.start(interval);
}

void CShockwaveFlash::UpdateCaretBlink(bool restart) {
  if (!player_->HasFocusedEditText()) {
    caret_timer_.stop();
    caret_on_ = true;
    return;
  }
  if (!restart && caret_timer_.isActive()) return;
  // Shown at once, and for a whole period, after every change.
  if (!caret_on_) update(picture_caret_.Reach());
  caret_on_ = true;
  caret_timer_.start();
}

void CShockwaveFlash::BlinkCaret() {
  if (!player_->HasFocusedEditText()) {
    UpdateCaretBlink(false);
    return;
  }
  caret_on_ = !caret_on_;
  // Only the caret's pixels are painted again; the picture under it stays.
  const QRect reach = picture_caret_.Reach();
  if (!reach.isEmpty()) update(reach);
}

void CShockwaveFlash::AfterChange() {
  UpdateTimer();
  UpdateCaretBlink(false);
  // A tick that changed nothing on screen asks for no painting: a still
  // movie leaves the processor idle between its frames.
  if (player_->movie() == nullptr || !PictureIsCurrent()) {
    // Known out of date: the paint draws without walking the display again
    // to find that out.
    picture_stale_ = true;
    update();
  }
  const int frame = player_->CurrentFrame();
  if (frame != last_frame_) {
    last_frame_ = frame;
    emit FrameChanged(frame);
  }
}

bool CShockwaveFlash::PictureIsCurrent() {
  const int w = std::max(1, width());
  const int h = std::max(1, height());
  return picture_.width() == w && picture_.height() == h && player_->DisplaySignature(w, h).Matches(picture_signature_);
}

const QImage& CShockwaveFlash::CurrentPicture() {
  if (!picture_stale_ && PictureIsCurrent()) return picture_;
  picture_stale_ = false;
  const int w = std::max(1, width());
  const int h = std::max(1, height());
  if (picture_.width() != w || picture_.height() != h) picture_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  player_->Render(picture_);
  picture_caret_ = player_->LastCaret();
  // The signature of the list drawn, taken once drawing settled what
  // fields show (the scrolling that keeps a caret in view): no walk of its
  // own. A picture the processor clock cut short (another program held the
  // processor) is not kept: the next tick draws the frame again.
  picture_signature_ =
      player_->last_draw_figures().out_of_time ? swfplay::SwfDisplaySignature{} : player_->drawn_signature();
  return picture_;
}

void CShockwaveFlash::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (player_->movie() == nullptr) {
    // Nothing of a movie before kept: the next one is drawn afresh.
    picture_ = QImage();
    picture_signature_ = {};
    const int32_t bg = player_->BackgroundColor();
    painter.fillRect(rect(), QColor::fromRgb(bg >= 0 ? static_cast<QRgb>(bg) | 0xFF000000u : 0xFFFFFFFFu));
    return;
  }
  painter.drawImage(0, 0, CurrentPicture());
  if (caret_on_ && player_->HasFocusedEditText()) picture_caret_.Draw(painter);
}

void CShockwaveFlash::mousePressEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  player_->SetMouse(p.x(), p.y(), (event->buttons() & Qt::LeftButton) != 0,
                    (event->modifiers() & Qt::ShiftModifier) != 0);
  AfterChange();
  UpdateCaretBlink(true);
  // A press may have given an input field the keyboard, or taken it away.
  QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImCursorRectangle);
}

void CShockwaveFlash::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty() && player_->HasFocusedEditText()) {
    // Text the movie's Shift-JIS cannot hold is not typed.
    if (const auto cp932 = Utf8ToText(event->commitString().toStdString())) player_->EditTextInput(*cp932);
    update();
    UpdateCaretBlink(true);
  }
  event->accept();
}

QVariant CShockwaveFlash::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled: return player_->HasFocusedEditText();
    case Qt::ImCursorRectangle: {
      // A field placed far larger than the view is held near it before it
      // becomes whole pixels.
      const QRectF near_view = QRectF(rect()).adjusted(-width() - 1, -height() - 1, width() + 1, height() + 1);
      return player_->FocusedCaretRect().intersected(near_view).toAlignedRect();
    }
    default: return QWidget::inputMethodQuery(query);
  }
}

void CShockwaveFlash::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click: a press for buttons, and in an
  // input field it selects the word under the mouse.
  mousePressEvent(event);
  if (event->button() == Qt::LeftButton) {
    const QPointF p = event->position();
    if (player_->SelectWordAt(p.x(), p.y())) update();
  }
}

void CShockwaveFlash::leaveEvent(QEvent* event) {
  // Leaving the control is a move off every button: the one under the
  // pointer rolls out (drags out while pressed) and shows its up state.
  player_->MouseLeave();
  UpdateCursor();
  AfterChange();
  QWidget::leaveEvent(event);
}

void CShockwaveFlash::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  player_->SetMouse(p.x(), p.y(), (event->buttons() & Qt::LeftButton) != 0);
  AfterChange();
}

void CShockwaveFlash::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  player_->SetMouse(p.x(), p.y(), (event->buttons() & Qt::LeftButton) != 0);
  UpdateCursor();
  AfterChange();
}

void CShockwaveFlash::ForwardKeyState(QKeyEvent* event, bool down) {
  const int key_code = swfplay::SwfKeyCodeOfQtKey(event->key());
  if (key_code == 0) return;
  if (down) {
    // A held key repeats its key-down.
    const QString text = event->text();
    player_->KeyDown(key_code, text.size() == 1 ? text[0].unicode() : 0);
  } else {
    if (event->isAutoRepeat()) return;
    player_->KeyRelease(key_code);
  }
  AfterChange();
}

void CShockwaveFlash::keyPressEvent(QKeyEvent* event) {
  ForwardKeyState(event, true);
  if (player_->HasFocusedEditText() && TypeIntoField(event)) {
    update();
    UpdateCaretBlink(true);
    event->accept();
    return;
  }
  const QString text = event->text();
  int code = 0;
  if (text.size() == 1 && text[0].unicode() < 0x80) code = text[0].unicode();
  if (code == 0) code = MovieKeyCode(event->key());
  if (code == 0) {
    QWidget::keyPressEvent(event);
    return;
  }
  player_->KeyPress(code);
  AfterChange();
  // Keys go on to the owner too (shortcuts, Esc to leave full screen).
  event->ignore();
}

void CShockwaveFlash::keyReleaseEvent(QKeyEvent* event) {
  ForwardKeyState(event, false);
  event->ignore();
}

bool CShockwaveFlash::TypeIntoField(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
    const std::string selected =
        event->matches(QKeySequence::Cut) ? player_->EditTextCut() : player_->EditTextSelectedText();
    if (!selected.empty()) QGuiApplication::clipboard()->setText(FromMovieText(selected));
    return true;
  }
  if (event->matches(QKeySequence::Paste)) {
    // Text the movie's Shift-JIS cannot hold is not pasted.
    if (const auto cp932 = Utf8ToText(QGuiApplication::clipboard()->text().toStdString())) {
      player_->EditTextPaste(*cp932);
    }
    return true;
  }
  if (event->matches(QKeySequence::SelectAll)) return player_->EditTextSelectAll();
  const QString text = event->text();
  if (!text.isEmpty() && text[0].isPrint()) {
    const auto cp932 = Utf8ToText(text.toStdString());
    return !cp932 || player_->EditTextInput(*cp932);
  }
  const int code = MovieKeyCode(event->key());
  return code != 0 && player_->EditTextKey(code, (event->modifiers() & Qt::ShiftModifier) != 0);
}

void CShockwaveFlash::OnFSCommand(const std::string& command, const std::string& args) {
  emit FSCommand(FromMovieText(command), FromMovieText(args));
}

void CShockwaveFlash::OnMouseVisibility(bool visible) {
  pointer_hidden_ = !visible;
  UpdateCursor();
}

void CShockwaveFlash::UpdateCursor() {
  if (pointer_hidden_) {
    setCursor(Qt::BlankCursor);
  } else if (player_->HasButtonUnderMouse()) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
}

void CShockwaveFlash::OnOpenUrl(const std::string& url, const std::string&) {
  if (!IsOpenableUrl(url)) return;
  const QString text = QString::fromStdString(url);
  if (url_opener_) {
    url_opener_(text);
  } else {
    QDesktopServices::openUrl(QUrl(text, QUrl::StrictMode));
  }
}

}  // namespace morva
