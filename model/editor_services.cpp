#include "model/editor_services.h"

#include <cstdio>

namespace morva {

namespace {

// Without windows a report still reaches the person running the program.
class NullEditorServices : public IEditorServices {
 public:
  void ShowMessage(const std::string&) override {}
  void ReportError(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  std::unique_ptr<IActionBuilder> CreateBuilder(int32_t, MsgHandle, int) override { return nullptr; }
};

NullEditorServices g_nullServices;
IEditorServices* g_services = nullptr;

}  // namespace

IEditorServices& EditorServices() { return g_services ? *g_services : g_nullServices; }

IEditorServices* SetEditorServices(IEditorServices* services) {
  IEditorServices* previous = g_services;
  g_services = services;
  return previous;
}

}  // namespace morva
