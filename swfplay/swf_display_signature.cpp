// The signature of what Render draws: a digest of the frame's list of
// drawing commands, made by the walk Render draws from, so the two cannot
// disagree. Each command is taken with more than drawing reads of it rather
// than less, because an input missed here is a picture that stays on screen
// after the movie changed, while one taken in vain only costs a picture
// drawn again.

#include "swfplay/swf_display_signature.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "platform/wraps_on_purpose.h"
#include "swfplay/swf_draw_list.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {

namespace {

// The same owner, still held: the same thing, not one made later at its
// address.
template <class T>
bool SameHeld(const std::weak_ptr<T>& a, const std::weak_ptr<T>& b) {
  return !a.expired() && !b.expired() && !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

bool SwfDisplaySignature::Matches(const SwfDisplaySignature& other) const {
  if (!taken_ || !other.taken_ || !vouched_ || !other.vouched_) return false;
  if (digest_ != other.digest_ || movies_.size() != other.movies_.size()) return false;
  for (size_t i = 0; i < movies_.size(); ++i) {
    const std::weak_ptr<const SwfMovie>& a = movies_[i];
    const std::weak_ptr<const SwfMovie>& b = other.movies_[i];
    if (!SameHeld(a, b)) return false;
  }
  if (texts_.size() != other.texts_.size()) return false;
  for (size_t i = 0; i < texts_.size(); ++i) {
    if (!SameHeld(texts_[i], other.texts_[i])) return false;
  }
  return true;
}

// Takes a signature: words of the display into its digest, the movies drawn
// from into its list.
class SwfDisplayDigest {
 public:
  // `held`: the movies the player holds (every movie a clip may play);
  // `fallback`: the movie of clips that name none.
  SwfDisplayDigest(SwfDisplaySignature& signature, std::vector<const std::shared_ptr<SwfMovie>*> held,
                   const SwfMovie* fallback)
      : signature_(signature), held_(std::move(held)), fallback_(fallback) {
    signature_.taken_ = true;
  }

  // Mixes one word in: every bit of the digest depends on every word and on
  // the order of the words.
  MORVA_WRAPS_ON_PURPOSE void Word(uint64_t v) {
    uint64_t x = (signature_.digest_ ^ v) + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    signature_.digest_ = x ^ (x >> 31);
  }
  void Number(double v) { Word(std::bit_cast<uint64_t>(v)); }
  void Text(std::string_view text) {
    Word(text.size());
    for (size_t i = 0; i < text.size(); i += 8) {
      uint64_t chunk = 0;
      std::memcpy(&chunk, text.data() + i, std::min<size_t>(8, text.size() - i));
      Word(chunk);
    }
  }
  // A field's stored text: its place in the signature's list of texts.
  void StoredText(const SwfFieldText& text) {
    const std::string* storage = text.storage();
    if (storage == nullptr || storage->empty()) {
      Word(kNoText);
      return;
    }
    const auto [at, added] = text_places_.try_emplace(storage, signature_.texts_.size());
    if (added) signature_.texts_.push_back(text.handle());
    Word(at->second);
  }
  void Matrix(const SwfMatrix& m) {
    for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) Number(v);
  }
  void Cxform(const SwfCxform& c) {
    for (int32_t v : {c.rm, c.gm, c.bm, c.am, c.ra, c.ga, c.ba, c.aa}) Word(static_cast<uint32_t>(v));
  }

  // A movie whose fonts and pictures are drawn: its place in the list. A
  // movie the player does not hold cannot be told from one read later at
  // its address, so the signature then vouches for nothing.
  void Movie(const SwfMovie* movie) {
    for (size_t i = 0; i < met_.size(); ++i) {
      if (met_[i] == movie) {
        Word(i);
        return;
      }
    }
    const std::shared_ptr<SwfMovie>* owner = nullptr;
    for (const std::shared_ptr<SwfMovie>* held : held_) {
      if (held->get() == movie) owner = held;
    }
    if (owner == nullptr) {
      signature_.vouched_ = false;
      Word(reinterpret_cast<uintptr_t>(movie));
      return;
    }
    Word(met_.size());
    met_.push_back(movie);
    signature_.movies_.push_back(*owner);
  }

  // The frame's list of drawing commands, in order: each with what it
  // draws and where, so a change to anything drawn changes the digest,
  // while what the walk left out (it cannot show) does not count.
  void List(const SwfDrawList& list) {
    Word(list.commands.size());
    for (const SwfDrawCommand& cmd : list.commands) {
      Word(static_cast<uint64_t>(cmd.kind));
      Word(cmd.at);
      switch (cmd.kind) {
        case SwfDrawCommand::Kind::kClipStart:
          Movie(cmd.movie != nullptr ? cmd.movie : fallback_);
          Word(static_cast<uint32_t>(cmd.depth));
          break;
        case SwfDrawCommand::Kind::kClipEnd:
        case SwfDrawCommand::Kind::kMaskEnd: break;
        case SwfDrawCommand::Kind::kMaskStart:
          Word(cmd.until);
          Word(cmd.leaves);
          for (uint32_t i = 0; i < cmd.leaves; ++i) {
            const SwfMaskLeaf& leaf = list.mask_leaves[cmd.first_leaf + i];
            Leaf(*leaf.inst);
            Matrix(leaf.matrix);
          }
          break;
        case SwfDrawCommand::Kind::kShape:
        case SwfDrawCommand::Kind::kText:
        case SwfDrawCommand::Kind::kField:
          Word(static_cast<uint32_t>(cmd.depth));
          Leaf(*cmd.inst);
          Matrix(cmd.matrix);
          Cxform(cmd.cxform);
          Matrix(cmd.inst->matrix);
          Cxform(cmd.inst->cxform);
          break;
      }
    }
  }

  // A shape, morph, text or field: what it is and what it shows.
  void Leaf(const SwfInstance& inst) {
    Word(inst.char_id);
    Word(reinterpret_cast<uintptr_t>(inst.character));
    Word(inst.ratio);
    if (inst.character != nullptr) {
      if (const auto* field = std::get_if<SwfEditText>(inst.character)) Field(*field, inst.edit.get());
    }
  }

  // An edit text field: its definition (a script's field holds its own),
  // and what it shows (text, scrolling, caret and selection, focus).
  void Field(const SwfEditText& def, const SwfEditState* state) {
    for (int32_t v : {def.bounds.xmin, def.bounds.xmax, def.bounds.ymin, def.bounds.ymax}) {
      Word(static_cast<uint32_t>(v));
    }
    Word(def.flags);
    Word(def.font_id);
    Word(def.font_height);
    Word(uint64_t{def.color.r} << 24 | uint64_t{def.color.g} << 16 | uint64_t{def.color.b} << 8 | def.color.a);
    Word(def.max_length);
    Word(static_cast<uint64_t>(def.align));
    Word(def.left_margin);
    Word(def.right_margin);
    Word(def.indent);
    Word(static_cast<uint16_t>(def.leading));
    Text(def.variable);
    StoredText(def.initial_text);
    if (state == nullptr) {
      Word(kNoState);
      return;
    }
    Movie(state->movie != nullptr ? state->movie : fallback_);
    StoredText(state->text);
    Word(static_cast<uint32_t>(state->scroll));
    Word(static_cast<uint32_t>(state->maxscroll));
    Word(static_cast<uint32_t>(state->bottom_scroll));
    Number(state->hscroll);
    Word(state->caret);
    Word(state->anchor);
    Word(state->focused ? 1 : 0);
  }

 private:
  // Markers between the parts of the walk, so that a part missing in one
  // walk does not read as the next part of another.
  static constexpr uint64_t kNoState = 0x4E4F5F5354415445ull;
  static constexpr uint64_t kNoText = 0x4E4F5F54455854ull;

  SwfDisplaySignature& signature_;
  std::vector<const std::shared_ptr<SwfMovie>*> held_;
  const SwfMovie* fallback_;
  std::vector<const SwfMovie*> met_;  // movies_ as addresses, same order
  std::unordered_map<const std::string*, size_t> text_places_;  // in texts_
};

SwfDisplaySignature SwfPlayer::SignatureOfList(int width, int height, const SwfDrawList& list) {
  SwfDisplaySignature signature;
  std::vector<const std::shared_ptr<SwfMovie>*> held{&movie_};
  for (const auto& [number, entry] : levels_) held.push_back(&entry.movie);
  for (const std::shared_ptr<SwfMovie>& loaded : loaded_movies_) held.push_back(&loaded);
  SwfDisplayDigest digest(signature, std::move(held), movie_.get());
  // The view: the picture's size (RenderImage makes it at least 1 x 1),
  // how the stage fits it, and the ground it is filled with.
  digest.Word(static_cast<uint32_t>(std::max(width, 1)));
  digest.Word(static_cast<uint32_t>(std::max(height, 1)));
  digest.Word(static_cast<uint64_t>(scale_mode_));
  digest.Word(static_cast<uint64_t>(quality_));
  digest.Word(static_cast<uint32_t>(BackgroundColor()));
  digest.Word(static_cast<uint32_t>(limits_.max_sprite_nesting));
  digest.Word(unmetered_ ? 1 : 0);
  if (movie_) {
    digest.Movie(movie_.get());
    const SwfRect& stage = movie_->header().frame_rect;
    for (int32_t v : {stage.xmin, stage.xmax, stage.ymin, stage.ymax}) digest.Word(static_cast<uint32_t>(v));
  }
  if (root_) digest.List(list);
  return signature;
}

SwfDisplaySignature SwfPlayer::DisplaySignature(int width, int height) {
  if (!root_) return SignatureOfList(width, height, SwfDrawList{});
  // The view it is walked in is put back: the mouse keeps the view last
  // drawn.
  const double sx = view_sx_, sy = view_sy_, ox = view_ox_, oy = view_oy_;
  try {
    // Fields show their variables' values as Render will have them show.
    for (SwfClip* level : Levels()) SyncEditTexts(level, 0);
    // The list Render would draw, from the same walk under the same
    // bounds (a frame of this size lists the same outlines).
    ComputeView(std::max(width, 1), std::max(height, 1));
    FrameMeter meter = unmetered_ ? FrameMeter::Unlimited() : FrameMeter(std::max(width, 1), std::max(height, 1));
    SwfDrawList list;
    BuildDrawList(QRect(0, 0, std::max(width, 1), std::max(height, 1)), list, meter);
    frame_paths_.clear();
    frame_boxes_.clear();
    view_sx_ = sx;
    view_sy_ = sy;
    view_ox_ = ox;
    view_oy_ = oy;
    // A walk the clock cut short stands for no picture: it matches none.
    if (walk_stopped_) return {};
    return SignatureOfList(width, height, list);
  } catch (const std::bad_alloc&) {
    // No memory to take it: a signature that matches none, so the picture
    // is drawn again (and drawing stops cleanly on its own).
    frame_paths_.clear();
    frame_boxes_.clear();
    text_summaries_.clear();
    drawing_movie_ = nullptr;
    view_sx_ = sx;
    view_sy_ = sy;
    view_ox_ = ox;
    view_oy_ = oy;
    return {};
  }
}

}  // namespace morva::swfplay
