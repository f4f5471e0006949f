// Linked in ahead of the loader (--pre-js).  Emscripten 3.1.6's loader
// reads __dirname when it runs under node, as a CommonJS module would have
// it; an ES module has none.  The WebAssembly is inlined (SINGLE_FILE), so
// the folder it names is never used.
var __dirname = '.';
