/*
 * Defines the one countdown state that ticks change and painting reads.
 */
#include "countdown/Countdown.h"

// Values go by position, in field order.
CountdownStateRecord CountdownState = {120, true, FALSE, 0};
