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

TEST(ScriptScopeTest, DefineFunction2RegistersAndConstantPools) {
  RunCases({
      {"a register count gives the call registers of its own",
       "function2 two 2 0\n push \"hi\"; store 0; store 1; store 2; store 3; pop\n"
       " push r:3, r:2, r:1, r:0; trace; trace; trace; trace\nend\n"
       "push 0, \"two\"; callfunction; pop",
       "hi|hi|undefined|undefined"},
      {"none shares the movie's four",
       "function2 none 0 0\n push \"hi\"; store 3; pop\nend\n"
       "push 0, \"none\"; callfunction; pop; push r:3; trace",
       "hi"},
      {"this preloaded and a parameter in a register",
       "push \"o\", \"v\", 42, 1; initobject; setvariable\n"
       "push \"o\"; getvariable; push \"m\"\n"
       "function2 - 3 0x0100 a:2\n push r:1; push \"v\"; getmember; trace; push r:2; trace\nend\nsetmember\n"
       "push \"arg\", 1, \"o\"; getvariable; push \"m\"; callmethod; pop",
       "42|arg"},
      {"a function keeps the pool it was made with; its own pool stays inside",
       "pool \"foo\"\n"
       "function2 foo 0 0\n push c:0; trace; pool \"baz\"; push c:0; trace\nend\n"
       "push 0, c:0; callfunction; pop\npool \"bar\"\npush 0, \"foo\"; callfunction; pop\npush c:0; trace",
       "foo|baz|foo|baz|bar"},
  });
}

TEST(ScriptScopeTest, TryCatchFinallyAndThrow) {
  // The outer statement catches whatever the inner one lets out.
  const std::string outer_start = "try 1 \"e\"\n";
  const std::string outer_end = "end\npush \"e\"; getvariable; trace\nend\nend";
  const std::string inner_blocks =
      " push \"Try\"; throw\n end\n push \"Catch\"; throw\n end\n push \"Finally\"; throw\n end\n";
  RunCases({
      {"catch and finally: the finally's throw wins",
       (outer_start + " try 3 \"e\"\n" + inner_blocks + outer_end).c_str(), "Finally"},
      {"catch only", (outer_start + " try 1 \"e\"\n" + inner_blocks + outer_end).c_str(), "Catch"},
      {"finally only starts where the try block ends",
       (outer_start + " try 2 \"e\"\n" + inner_blocks + outer_end).c_str(), "Catch"},
      {"neither", (outer_start + " try 0 \"e\"\n" + inner_blocks + outer_end).c_str(), "Try"},
      {"the throw goes on when the finally block ends",
       (outer_start + " try 2 \"\"\n  push \"Try\"; throw\n end\n end\n push \"Catch2\"\n end\n throw\n" + outer_end)
           .c_str(),
       "Try"},
      {"the catch variable is a variable",
       "try 1 \"e\"\n push \"Error\"; throw\nend\n"
       "push \"e\"; getvariable; trace; push \"e\", \"Error2\"; setvariable; push \"e\"; getvariable; trace\n"
       "end\nend",
       "Error|Error2"},
      {"a throw leaves the functions it passes",
       "function f\n push \"x\"; throw\n push \"not here\"; trace\nend\n"
       "try 1 \"e\"\n push 0, \"f\"; callfunction; pop\nend\npush \"e\"; getvariable; trace\nend\nend",
       "x"},
      {"a return from a finally block hands back its value, then the throw without its value",
       "function test\n try 2 \"\"\n  push \"Try\"; throw\n end\n end\n push \"Finally\"; return\n end\nend\n"
       "try 1 \"e\"\n push 0, \"test\"; callfunction; trace\nend\npush \"e\"; getvariable; trace\nend\nend",
       "Finally|undefined"},
      {"one nothing catches ends the list", "push \"before\"; trace; push \"oops\"; throw; push \"after\"; trace",
       "before"},
  });
}

TEST(ScriptScopeTest, StackRules) {
  RunCases({
      {"InitObject takes every pair it was told, past the bottom too",
       "push \"hi\", undefined, \"undefined\", 1, \"one\", 2, \"two\", 5; initobject; push \"o\"; stackswap; "
       "setvariable; trace; push \"o\"; getvariable; push \"2\"; getmember; trace",
       "undefined|two"},
      {"255 calls deep; the 256th level stops the script",
       "push \"i\", 1; setvariable\n"
       "function foo\n push \"i\"; getvariable; push 255; less2; if go; push \"i\"; getvariable; trace\n"
       " go: push \"i\", \"i\"; getvariable; increment; setvariable; push 0, \"foo\"; callfunction; pop\nend\n"
       "push 0, \"foo\"; callfunction; pop; push \"done\"; trace",
       "255"},
      {"one DefineFunction run twice gives equal functions",
       "function make\n function\n end\n return\nend\n"
       "push 0, \"make\"; callfunction; push 0, \"make\"; callfunction; equals2; trace\n"
       "function; end; function; end; equals2; trace",
       "true|false"},
  });
}

}  // namespace
}  // namespace morva::swfplay
