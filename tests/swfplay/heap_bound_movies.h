#pragma once
// Movies that spread their growth over frames, each a small SWF 5 movie
// written with the assembler: the regression tests play them, the heap
// benchmark plays them from files, and they are seeds of the fuzz targets.
// Each runs its script in both of its two frames, so the script runs every
// frame as the timeline loops.

#include <cstdint>
#include <string>
#include <vector>

#include "script_assembler.h"
#include "swf_fixture_writer.h"

namespace morva::swftest {

// The action list a heap movie runs every frame.
struct HeapMovie {
  const char* name;
  std::string script;
};

// "h" becomes a text of 524,280 '<' once; h + i + h is a fresh text of
// almost 1 MB, under the longest text a value holds.
inline const char* const kHalfMegabyteText =
    "push \"h\"; getvariable; push undefined; equals2; not; if have_h\n"
    "push \"h\", \"<\"; setvariable; push 19; store 0; pop\n"
    "h_top: push \"h\", \"h\"; getvariable; push \"h\"; getvariable; add2; setvariable\n"
    "push r:0; decrement; store 0; if h_top\n"
    "push \"h\", \"h\"; getvariable; push 1, 524280; stringextract; setvariable\n"
    "have_h:\n";

// The almost-1 MB text of counter register 0, left on the stack.
inline const char* const kFreshText = "push \"h\"; getvariable; push r:0; add2; push \"h\"; getvariable; add2\n";

// A linked list of plain objects, 20,000 new ones a frame, all kept.
inline HeapMovie ObjectListMovie() {
  return {"object_list",
          "push 20000; store 0; pop\n"
          "top: push \"o\", \"next\", \"o\"; getvariable; push 1; initobject; setvariable\n"
          "push r:0; decrement; store 0; if top\n"};
}

// A chain of XML nodes: 20,000 new elements a frame, each appended to the
// one before.
inline HeapMovie XmlChainMovie() {
  return {"xml_chain",
          "push \"x\"; getvariable; push undefined; equals2; not; if have_x\n"
          "push \"x\", 0, \"XML\"; newobject; setvariable; push \"n\", \"x\"; getvariable; setvariable\n"
          "have_x: push 20000; store 0; pop\n"
          "top: push \"a\", 1, \"x\"; getvariable; push \"createElement\"; callmethod; store 1; pop\n"
          "push r:1, 1, \"n\"; getvariable; push \"appendChild\"; callmethod; pop\n"
          "push \"n\", r:1; setvariable\n"
          "push r:0; decrement; store 0; if top\n"};
}

// A new array of `texts` fresh texts of almost 1 MB every frame; the
// array of the frame before is dropped. Traces the array's length.
inline HeapMovie DroppedTextArraysMovie(int texts = 40) {
  return {texts == 40 ? "dropped_text_arrays" : "dropped_text_arrays_more",
          std::string(kHalfMegabyteText) + "push \"a\", 0; initarray; setvariable\n" + "push " + std::to_string(texts) +
              "; store 0; pop\n" + "top: " + kFreshText +
              "push 1, \"a\"; getvariable; push \"push\"; callmethod; pop\n"
              "push r:0; decrement; store 0; if top\n"
              "push \"a\"; getvariable; push \"length\"; getmember; trace\n"};
}

// Timers that never fall due, 64 more a frame up to 1,024, each holding a
// fresh text of almost 1 MB as its argument.
inline HeapMovie TimerTextsMovie() {
  return {"timer_texts", std::string(kHalfMegabyteText) +
                             "push \"f\"; getvariable; push undefined; equals2; not; if have_f\n"
                             "push \"f\"; function; end; setvariable; push \"t\", 0; setvariable\n"
                             "have_f: push \"t\"; getvariable; push 1024; less2; not; if done\n"
                             "push 64; store 0; pop\n"
                             "top: " +
                             kFreshText +
                             "push 1000000000, \"f\"; getvariable; push 3, \"setInterval\"; callfunction; pop\n"
                             "push \"t\", \"t\"; getvariable; increment; setvariable\n"
                             "push r:0; decrement; store 0; if top\n"
                             "done:\n"};
}

// The action bytes of a movie's script, as the script fuzz target takes
// them after its version byte.
inline std::vector<uint8_t> HeapMovieActions(const HeapMovie& movie) {
  std::vector<uint8_t> code = ScriptAssembler::Assemble(movie.script);
  return code;
}

// The movie: the script in both of its two frames.
inline std::vector<uint8_t> HeapMovieFile(const HeapMovie& movie) {
  const std::vector<uint8_t> action = DoAction(HeapMovieActions(movie));
  return Movie(160, 120, 2, {action, ShowFrame(), action, ShowFrame()}, false, 5);
}

}  // namespace morva::swftest
