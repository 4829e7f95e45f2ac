// Names, paths and scopes: where GetVariable, SetVariable and SetTarget
// find what they name, each row a small assembled script and the trace
// lines it prints.

#include <gtest/gtest.h>

#include "script_test_support.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

// Runs `script` in the middle of a chain of clips each named "a":
// _level0.a.a runs it, _level0.a.a.a.a is the deepest.
std::string RunInNestedClip(const std::string& script) {
  std::vector<std::vector<uint8_t>> tags;
  tags.push_back(DefineSprite(1, 1, {ShowFrame()}));
  tags.push_back(DefineSprite(2, 1, {PlaceObject2(Place{1, false, 1, Matrix{}, std::nullopt, "a"}), ShowFrame()}));
  tags.push_back(DefineSprite(3, 1,
                              {PlaceObject2(Place{1, false, 2, Matrix{}, std::nullopt, "a"}),
                               DoAction(ScriptAssembler::Assemble(script)), ShowFrame()}));
  tags.push_back(DefineSprite(4, 1, {PlaceObject2(Place{1, false, 3, Matrix{}, std::nullopt, "a"}), ShowFrame()}));
  tags.push_back(PlaceObject2(Place{1, false, 4, Matrix{}, std::nullopt, "a"}));
  tags.push_back(ShowFrame());
  SwfPlayer player;
  TraceHost host;
  player.SetHost(&host);
  EXPECT_TRUE(player.LoadMovie(Movie(100, 100, 1, tags, false, 5)));
  return JoinLines(host.lines);
}

TEST(ScriptScopeTest, PathsWalkClipsByTheirDelimiters) {
  // Each path is read with GetVariable from _level0.a.a; a clip prints its
  // path, a path that fails anywhere gives undefined.
  const struct {
    const char* path;
    const char* expect;
  } rows[] = {
      {"/", "_level0"},              // the root alone
      {"/a/", "_level0.a"},          // one closing slash is allowed
      {"/:a.a", "_level0.a.a"},      // colons that start a step are skipped
      {"..:a", "_level0.a.a"},       // ".." is the parent
      {"../.a", "_level0.a.a"},      //
      {":..:a", "_level0.a.a"},      //
      {"a..a", "_level0.a.a.a.a"},   // "a." is the child a
      {"a...a", "undefined"},        // ".." may not follow a dot
      {"/a..a", "undefined"},        // after a slash dots are part of names
      {"..:a..a", "undefined"},      // and so after ".."
      {"a.:...a", "_level0.a.a.a"},  // a colon between them is enough
      {"a::a", "_level0.a.a.a.a"},   //
      {"a/:.a", "undefined"},        // an empty step fails
      {":a", "undefined"},           // an empty target fails
      {"a//", "undefined"},          //
      {"/...a", "undefined"},        // the root has no parent
      {"a/a/", "_level0.a.a.a.a"},   // a slash path alone names a clip
  };
  for (const auto& row : rows) {
    EXPECT_EQ(RunInNestedClip(std::string("push \"") + row.path + "\"; getvariable; trace"), row.expect) << row.path;
  }
}

TEST(ScriptScopeTest, PathsThroughObjectsAndNamesThatAreNoPaths) {
  RunCases({
      {"a slash path names clips only", "push \"o\", 0; initobject; setvariable; push \"/o\"; getvariable; trace",
       "undefined"},
      {"objects on the way",
       "push \"o\", \"k\", 42, 1; initobject; setvariable; push \"/o/.k\"; getvariable; trace; push \"o:k\"; "
       "getvariable; trace",
       "42|42"},
      {"the first name is a variable of the code", "push \"Math:PI\"; getvariable; trace", "3.14159265358979"},
      {"a path to nowhere is a variable's whole name",
       "push \"a/a\", 42; setvariable; push \"a/a\"; getvariable; trace; push \"a.b\", 7; setvariable; push "
       "\"a.b\"; getvariable; trace",
       "42|7"},
      {"a failed target leaves the code on its own timeline",
       "push \"test\", \"home\"; setvariable; settarget \"nobody\"; push \"test\"; getvariable; trace; push "
       "\"_target\"; getvariable; trace; push 0; initobject; settarget2; push \"test\"; getvariable; trace",
       "home|/|home"},
  });
}

TEST(ScriptScopeTest, Swf5FunctionsSeeTheirVariablesTheirTimelineAndGlobals) {
  RunCases({
      {"no closure over the caller's variables",
       "push \"bla\", \"outer\"; setvariable\n"
       "function outer\n push \"bla\", \"inner\"; definelocal\n"
       " function inner\n  push \"bla\"; getvariable; trace\n end\n"
       " push 0, \"inner\"; callfunction; pop\nend\n"
       "push 0, \"outer\"; callfunction; pop",
       "outer"},
      {"nor over a With object",
       "push \"o\", \"a\", 5, 1; initobject; setvariable\n"
       "push \"o\"; getvariable; with\n function f\n  push \"a\"; getvariable; trace\n end\nend\n"
       "push 0, \"f\"; callfunction; pop",
       "undefined"},
      {"a local function's this is the caller's variables",
       "push \"x\", 1; setvariable\n"
       "function test\n push \"x\", 3; definelocal\n"
       " function bla\n  push \"this\"; getvariable; trace; push \"this\"; getvariable; push \"x\"; getmember; "
       "trace\n end\n"
       " push 0, \"bla\"; callfunction; pop\nend\n"
       "push 0, \"test\"; callfunction; pop",
       "[type Object]|3"},
  });
}

TEST(ScriptScopeTest, WithBlocks) {
  RunCases({
      {"a function found on a With object runs on it",
       "push \"hi\"; with\n push \"i\", 1, \"indexOf\"; callfunction; trace\nend", "1"},
      {"undefined and null skip the block",
       "push undefined; with\n push \"undefined\"; trace\nend\npush null; with\n push \"null\"; trace\nend\n"
       "push \"done\"; trace",
       "done"},
      {"delete and assignment take only the object's own names",
       "push \"x\", 0; setvariable\n"
       "push \"o\", \"x\", 1, 1; initobject; setvariable\n"
       "push \"o\"; getvariable; push \"__proto__\", \"x\", 2, 1; initobject; setmember\n"
       "push \"o\"; getvariable; with\n"
       " push \"x\"; delete2; pop; push \"x\"; delete2; pop; push \"x\", 5; setvariable\nend\n"
       "push \"x\"; getvariable; trace; push \"o\"; getvariable; push \"x\"; getmember; trace",
       "5|2"},
  });
}

}  // namespace
}  // namespace morva::swfplay
