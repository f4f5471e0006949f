#include "gr.h"

namespace {
uint8_t* window = nullptr;
}

void gr_set_window(uint8_t* w) { window = w; }
uint8_t* gr_window() { return window; }
