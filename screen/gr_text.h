// Glyph text and key input (declared here as they are built).
#pragma once
