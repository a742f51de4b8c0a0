#include "host/Host.h"

static bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}

const char* FindCommandTail(const char* commandLine) {
  const char* p = commandLine;
  if (*p == '"') {
    do p = CharNextA(p); while (*p && *p != '"');
    if (*p == '"') ++p;
  } else if (!IsBlank(*p)) {
    do p = CharNextA(p); while (!IsBlank(*p));
  }
  while (*p && IsBlank(*p)) p = CharNextA(p);
  return p;
}

// The loader enters here with no C runtime behind it and keeps the stack only 4-byte aligned.
extern "C" __attribute__((force_align_arg_pointer)) void SaverEntry() {
  const char* tail = FindCommandTail(GetCommandLineA());
  ExitProcess(static_cast<UINT>(SaverMain(GetModuleHandleA(nullptr), tail)));
}
