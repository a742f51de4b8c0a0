#include "host/Host.h"

extern "C" void SaverEntry() { ExitProcess(0); }
