#include "host/SaverState.h"

// __constinit: the compiler refuses any starting value that would need code run at start-up.
__constinit SaverStateRecord SaverState;
