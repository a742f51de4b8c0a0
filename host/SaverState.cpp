#include "host/SaverState.h"

SaverStateRecord SaverState = {
    nullptr, FALSE, nullptr, FALSE, FALSE, FALSE, nullptr, nullptr, 0,
    nullptr, nullptr, nullptr, {0, 0}, 4, 0xFFFFFFFF,
};
