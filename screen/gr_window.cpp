/*
 * Defines the default drawing target, which starts without a window.
 */
#include "gr.h"

gr_screen gr_default_screen = {nullptr};
