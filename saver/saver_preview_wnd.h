#pragma once
// The preview: the movie played inside a window another program gives (the
// preview area of a screen-saver chooser), with no input reaching it.

#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>

#include "saver/saver_movie_control.h"

namespace morva {

class CSaverPreviewWnd : public QWidget {
  Q_OBJECT
 public:
  // Creates the player over the whole window and loads the movie; when the
  // player cannot be made the window stays empty and shows the reason.
  CSaverPreviewWnd(const QString& movie_path, SaverControlFactory factory = DefaultSaverControlFactory(),
                   QWidget* parent = nullptr);

  SaverMovieControl* control() const { return control_; }
  const QString& error_text() const { return error_text_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  SaverMovieControl* control_ = nullptr;
  QString error_text_;
};

// Runs the preview inside the X11 window `parent` until that window goes
// away or the program is asked to end. Nothing happens when the window does
// not exist or the display is not X11.
void RunSaverPreview(uint64_t parent, const QString& movie_path,
                     SaverControlFactory factory = DefaultSaverControlFactory());

// Whether `window` is an existing X11 window on this display (false on other
// window systems).
bool X11WindowExists(uint64_t window);

// The size of the X11 window `window` as X has it; an invalid size when the
// window does not exist or the display is not X11.
QSize X11WindowSize(uint64_t window);

}  // namespace morva
