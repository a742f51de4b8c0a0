// Replaces a system function for the test program itself, by rewriting the program's own import
// address table. The libraries under test call the system through that table, so they meet the
// replacement without any change to the shipped code. The hook restores the original when it goes.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

// The slot in this program's import table for FUNCTION of MODULE (for example "USER32.dll",
// "SetCursor"), or null when the program does not import it.
void** FindImportSlot(const char* module, const char* function);

class ImportHook {
public:
  ImportHook(const char* module, const char* function, void* replacement);
  ~ImportHook();
  ImportHook(const ImportHook&) = delete;
  ImportHook& operator=(const ImportHook&) = delete;

  // The function that was in the slot before, to call through from a replacement.
  template <typename F> F Original() const { return reinterpret_cast<F>(original_); }
  bool Installed() const { return slot_ != nullptr; }

private:
  void** slot_;
  void* original_;
};

// The system's own FUNCTION of MODULE, past any hook of this program's import table.
template <typename F> F SystemFunction(const char* module, const char* function) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(module), function)));
}

// Hooks that stay until Clear or the end of the set, put back last first.
class ImportHooks {
public:
  ~ImportHooks() { Clear(); }
  // Installs the hook; its Installed() says whether the program imports FUNCTION.
  ImportHook& Add(const char* module, const char* function, void* replacement);
  bool Installed() const;  // every hook added since the last Clear
  void Clear();

private:
  std::vector<std::unique_ptr<ImportHook>> hooks_;
};

// HOOK(hook, "KERNEL32.dll", GetTickCount, FakeTickCount) installs a hook for the scope, and fails
// the test at once when the program does not import that function.
#define HOOK(var, module, function, replacement)                                               \
  ImportHook var(module, #function, reinterpret_cast<void*>(                                  \
                     static_cast<decltype(&::function)>(replacement)));                       \
  ASSERT_TRUE(var.Installed()) << "not imported: " #function
