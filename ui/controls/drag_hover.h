#pragma once
// What a drop target that keeps state while something hovers over it needs
// to know about Qt's drags.
//
// A widget that refuses a drag's entry hears nothing more of that drag: no
// moves, no drop and no leave, wherever and however the drag ends. A target
// that remembers the hover (a point, a timer repeating a resting pointer)
// therefore takes the entry of every payload it knows, whatever it answers
// for the entry's point (AcceptDragEntry); the move that Qt sends at once at
// the same point gives the real answer, and a refused move keeps the moves
// and the final leave coming.
//
// A timer that repeats a resting hover also asks DragHoverWatch on each
// tick, so that no path can leave it running: a drag started in this
// program runs only while its mouse button is held, and Qt clears the
// buttons when such a drag ends (dropped, refused, cancelled with Escape,
// released outside the program). Drags from other programs hold no button
// of ours; they end with a leave or a drop.
//
// Qt decides a release from the answer to the last move it sent, and it
// sends moves only while the pointer moves. A target whose answer changes
// under a resting pointer (a repeated hover that selects or scrolls) asks
// for the move again with AskDragMoveAgain, so that the cursor and a release
// without a move follow its new answer.

class QDragEnterEvent;

namespace morva {

void AcceptDragEntry(QDragEnterEvent* event);

// Makes a drag started in this program send the window under the pointer
// one more move where the pointer stands. Does nothing without a held
// button, and nothing for drags of other programs.
void AskDragMoveAgain();

class DragHoverWatch {
 public:
  // Called with every drag entry and move over the target.
  void Hovered();
  // False once the button seen held during the hover is up.
  bool Running() const;

 private:
  bool held_ = false;
};

}  // namespace morva
