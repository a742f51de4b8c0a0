/*
 * Walks the headers of the running executable to the import slot of one DLL function and
 * overwrites the pointer there. An ImportHook keeps the pointer it found and writes it back when
 * destroyed, while ImportHooks owns several and undoes them newest first. Calls made through
 * another module's import table, or through GetProcAddress, are not redirected.
 */
#include "tests/support/ImportHook.h"

#include <string.h>

void** FindImportSlot(const char* module, const char* function) {
  BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return nullptr;
  for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       desc->Name != 0; ++desc) {
    if (_stricmp(reinterpret_cast<const char*>(base + desc->Name), module) != 0) continue;
    // The loader fills FirstThunk with addresses, while OriginalFirstThunk still leads to the
    // names. Both arrays run in parallel, so the third name belongs to the third slot.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
        base + (desc->OriginalFirstThunk ? desc->OriginalFirstThunk : desc->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal holds a number, not the offset of a name.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
        return reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  return nullptr;
}

static void WriteSlot(void** slot, void* value) {
  DWORD old;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
  *slot = value;
  VirtualProtect(slot, sizeof *slot, old, &old);
}

ImportHook::ImportHook(const char* module, const char* function, void* replacement)
    : slot_(FindImportSlot(module, function)), original_(nullptr) {
  if (!slot_) return;
  original_ = *slot_;
  WriteSlot(slot_, replacement);
}

ImportHook::~ImportHook() {
  if (slot_) WriteSlot(slot_, original_);
}

ImportHook& ImportHooks::Add(const char* module, const char* function, void* replacement) {
  hooks_.push_back(std::make_unique<ImportHook>(module, function, replacement));
  return *hooks_.back();
}

// An empty set counts as installed.
bool ImportHooks::Installed() const {
  for (const auto& hook : hooks_)
    if (!hook->Installed()) return false;
  return true;
}

// With two hooks on one slot, the second saved the first's replacement, so it must be undone
// first.
void ImportHooks::Clear() {
  while (!hooks_.empty()) hooks_.pop_back();
}
