// The one structured fault guard, around the mode that SaverMain runs. It is an i386 exception
// registration record on the thread's handler chain (FS:[0]); a fault that nothing nearer handles
// goes to the system's UnhandledExceptionFilter, whose verdict decides what happens next.
#pragma once
#include <windows.h>

struct FaultGuard {
  FaultGuard* next;   // the chain link and the handler: the layout the system walks
  void* handler;
  void* resume[5];    // __builtin_setjmp buffer in SaverMain, where a handled fault comes back to
  DWORD faultCode;    // the exception code of the handled fault
};

// EnterFaultGuard needs guard->resume already set by __builtin_setjmp in the caller, whose frame
// must outlive the guard.
void EnterFaultGuard(FaultGuard* guard);
void LeaveFaultGuard(FaultGuard* guard);
