// The command line of the two converters: the options -r, -scale:N and (for
// png2vexa) -quantise, then an input and an output file.
#pragma once

#include "args.h"
#include "png_bridge.h"

// Checks the options into *opt and that both file names are there; on a
// usage error, says what is wrong, prints the usage line (fmt with the
// program's name) on standard error and ends the process with status 1.
void converter_options(arg_set* args, const char* usage, bool takes_quantise, png_bridge_options* opt);
