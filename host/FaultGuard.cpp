#include "host/FaultGuard.h"

static EXCEPTION_DISPOSITION __cdecl FaultGuardHandler(EXCEPTION_RECORD* record, void* frame,
                                                       CONTEXT* context, void*) {
  // Called again while an outer handler unwinds through this frame: nothing of ours to undo.
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
    return ExceptionContinueSearch;
  EXCEPTION_POINTERS pointers = {record, context};
  LONG verdict = UnhandledExceptionFilter(&pointers);
  if (verdict < 0) return ExceptionContinueExecution;
  if (verdict == 0) return ExceptionContinueSearch;
  FaultGuard* guard = static_cast<FaultGuard*>(frame);
  guard->faultCode = record->ExceptionCode;
  // Run the handlers of every frame above ours, then go back into SaverMain with its own stack.
  RtlUnwind(guard, nullptr, record, nullptr);
  __builtin_longjmp(guard->resume, 1);
}

void EnterFaultGuard(FaultGuard* guard) {
  guard->handler = reinterpret_cast<void*>(FaultGuardHandler);
  guard->faultCode = 0;
  FaultGuard* next;
  __asm__ __volatile__("movl %%fs:0, %0" : "=r"(next));
  guard->next = next;
  __asm__ __volatile__("movl %0, %%fs:0" : : "r"(guard) : "memory");
}

void LeaveFaultGuard(FaultGuard* guard) {
  __asm__ __volatile__("movl %0, %%fs:0" : : "r"(guard->next) : "memory");
}
