#pragma once
// What a picture of the stage was drawn from, taken without drawing: a
// digest of every input SwfPlayer::Render reads (the view's size, scale
// mode, quality and background, each level's place and display tree, down
// to the text, scroll and selection of edit fields), and the movies whose
// fonts and pictures it drew. Two signatures that match stand for the same
// picture, so a control whose display has not changed shows the picture it
// has instead of drawing it again.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace morva::swfplay {

class SwfMovie;

class SwfDisplaySignature {
 public:
  // Whether a picture drawn from `other` is the picture this one would
  // draw. An empty signature (nothing drawn yet) matches none.
  bool Matches(const SwfDisplaySignature& other) const;
  // False for the empty signature of nothing drawn, or of a walk that
  // stopped before the display's end.
  bool taken() const { return taken_; }

 private:
  friend class SwfPlayer;
  friend class SwfDisplayDigest;

  bool taken_ = false;
  // False when the display drew from a movie the signature could not hold
  // on to: such a signature matches none, so that picture is always drawn.
  bool vouched_ = true;
  uint64_t digest_ = 0;
  // The movies the display drew from, in the order the digest met them
  // (the digest holds their places in this list). Held weakly: a movie
  // loaded later at the address of one let go is another owner, so it never
  // passes for the first while this signature lives.
  std::vector<std::weak_ptr<const SwfMovie>> movies_;
  // The stored texts fields showed, in the order the digest met them: a
  // stored text never changes, so it is taken by what it is, not read
  // (fields may show megabytes each). Held weakly, as the movies are.
  std::vector<std::weak_ptr<const std::string>> texts_;
};

}  // namespace morva::swfplay
