// The signature of what Render draws: the walk drawing makes over the levels
// and their display trees, reading each input instead of drawing it. Where
// drawing leaves something out for certain (a hidden object that masks
// nothing, a button's parts its state does not show, clips nested past the
// drawing limit) the walk leaves it out too; everywhere else it takes more
// than drawing reads rather than less, because an input missed here is a
// picture that stays on screen after the movie changed, while one taken in
// vain only costs a picture drawn again.

#include "swfplay/swf_display_signature.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <variant>

#include "platform/wraps_on_purpose.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {

bool SwfDisplaySignature::Matches(const SwfDisplaySignature& other) const {
  if (!taken_ || !other.taken_ || !vouched_ || !other.vouched_) return false;
  if (digest_ != other.digest_ || movies_.size() != other.movies_.size()) return false;
  for (size_t i = 0; i < movies_.size(); ++i) {
    const std::weak_ptr<const SwfMovie>& a = movies_[i];
    const std::weak_ptr<const SwfMovie>& b = other.movies_[i];
    // The same owner: the same movie, not one read later at its address.
    if (a.expired() || b.expired() || a.owner_before(b) || b.owner_before(a)) return false;
  }
  return true;
}

// Takes a signature: words of the display into its digest, the movies drawn
// from into its list.
class SwfDisplayDigest {
 public:
  // `held`: the movies the player holds (every movie a clip may play);
  // `fallback`: the movie of clips that name none; clips nested deeper than
  // `max_clip_depth` are not drawn.
  SwfDisplayDigest(SwfDisplaySignature& signature, std::vector<const std::shared_ptr<SwfMovie>*> held,
                   const SwfMovie* fallback, int max_clip_depth)
      : signature_(signature), held_(std::move(held)), fallback_(fallback), max_clip_depth_(max_clip_depth) {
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

  // A timeline's display list as DrawClip draws it, bottom first.
  void Clip(const SwfClip& clip, int depth) {
    if (depth > max_clip_depth_) {
      Word(kNotDrawn);
      return;
    }
    Movie(clip.movie != nullptr ? clip.movie : fallback_);
    Word(clip.display.size());
    for (const auto& [at, inst] : clip.display) {
      Word(at);
      Word(inst->clip_depth);
      Word(inst->visible ? 1 : 0);
      // A hidden object that masks nothing draws nothing, whatever it holds.
      if (!inst->visible && inst->clip_depth == 0) continue;
      Instance(*inst, depth);
    }
  }

  // One object and everything under it. `depth` counts as drawing counts it.
  void Instance(const SwfInstance& inst, int depth) {
    // Drawing has no limit of its own here (parts in parts are limited when
    // they are made); this one only keeps a damaged tree from running the
    // walk away, and then vouches for nothing.
    if (depth > 4 * max_clip_depth_ + 64) {
      signature_.vouched_ = false;
      return;
    }
    Word(inst.char_id);
    Word(reinterpret_cast<uintptr_t>(inst.character));
    Matrix(inst.matrix);
    Cxform(inst.cxform);
    Word(inst.ratio);
    if (inst.character != nullptr) {
      if (const auto* field = std::get_if<SwfEditText>(inst.character)) Field(*field, inst.edit.get());
    }
    if (inst.clip) {
      Word(kSprite);
      Clip(*inst.clip, depth + 1);
    }
    Word(inst.button_state);
    Word(inst.button_parts.size());
    for (const auto& part : inst.button_parts) {
      Word(part->button_state);
      if (part->button_state & inst.button_state) Instance(*part, depth + 1);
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
    Text(def.initial_text);
    if (state == nullptr) {
      Word(kNoState);
      return;
    }
    Movie(state->movie != nullptr ? state->movie : fallback_);
    Text(state->text);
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
  static constexpr uint64_t kNotDrawn = 0x4E4F54445241574Eull;
  static constexpr uint64_t kSprite = 0x5350524954455F5Full;
  static constexpr uint64_t kNoState = 0x4E4F5F5354415445ull;

  SwfDisplaySignature& signature_;
  std::vector<const std::shared_ptr<SwfMovie>*> held_;
  const SwfMovie* fallback_;
  int max_clip_depth_;
  std::vector<const SwfMovie*> met_;  // movies_ as addresses, same order
};

SwfDisplaySignature SwfPlayer::DisplaySignature(int width, int height) {
  SwfDisplaySignature signature;
  std::vector<const std::shared_ptr<SwfMovie>*> held{&movie_};
  for (const auto& [number, entry] : levels_) held.push_back(&entry.movie);
  for (const std::shared_ptr<SwfMovie>& loaded : loaded_movies_) held.push_back(&loaded);
  SwfDisplayDigest digest(signature, std::move(held), movie_.get(), limits_.max_sprite_nesting * 2);
  // The view: the picture's size (RenderImage makes it at least 1 x 1),
  // how the stage fits it, and the ground it is filled with.
  digest.Word(static_cast<uint32_t>(std::max(width, 1)));
  digest.Word(static_cast<uint32_t>(std::max(height, 1)));
  digest.Word(static_cast<uint64_t>(scale_mode_));
  digest.Word(static_cast<uint64_t>(quality_));
  digest.Word(static_cast<uint32_t>(BackgroundColor()));
  digest.Word(static_cast<uint32_t>(limits_.max_sprite_nesting));
  if (movie_) {
    digest.Movie(movie_.get());
    const SwfRect& stage = movie_->header().frame_rect;
    for (int32_t v : {stage.xmin, stage.xmax, stage.ymin, stage.ymax}) digest.Word(static_cast<uint32_t>(v));
  }
  if (!root_) return signature;
  const std::vector<SwfClip*> levels = Levels();
  // Fields show their variables' values as Render will have them show.
  for (SwfClip* level : levels) SyncEditTexts(level, 0);
  digest.Word(levels.size());
  for (const SwfClip* level : levels) {
    digest.Word(static_cast<uint32_t>(level->level));
    if (const SwfInstance* place = level->level_place.get()) {
      digest.Word(place->visible ? 1 : 0);
      if (!place->visible) continue;
      digest.Matrix(place->matrix);
      digest.Cxform(place->cxform);
    } else {
      digest.Word(2);
    }
    digest.Clip(*level, 0);
  }
  return signature;
}

}  // namespace morva::swfplay
