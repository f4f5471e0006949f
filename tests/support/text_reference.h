// The text picture reader done step by step, as the oracle for the
// library's packer (image/vexa_text.cpp), which takes whole lines and
// sixteen characters at a time: the bytes of a file read as a DOS text
// stream, each line into a 128-byte buffer the way fgets fills one with a
// limit of 128, and groups of four buffer bytes packed while p + 1 < L.
#pragma once

#include <string>

// The pixel bytes vexa_load_text packs from a file holding these bytes,
// into a new record: as many as the result's length, at most 576.
std::string reference_pack_text(const std::string& file);

// vexa_load_text's result for those pixel bytes: 1 when their count is one
// of the image sizes (576, 256, 384), else 0.
int reference_load_result(const std::string& packed);
