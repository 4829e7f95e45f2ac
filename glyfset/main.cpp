// Glyfset: writes the shape library's data files into the current directory.
// It takes no arguments; the authoring program starts it in the library's
// folder and reads the files once it has ended.

#include <cstdio>
#include <string>

#include "glyfset/glyfset_writer.h"

int main() {
  std::string error;
  const int code = morva::WriteShapeLibraryFiles(".", &error);
  if (code != 0) {
    std::fprintf(stderr, "%s: %s\n", morva::kGlyfsetErrorCaption, error.c_str());
  }
  return code;
}
