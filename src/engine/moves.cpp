#include "engine/engine.h"

// The player's moves land here.
void TVelEngine::FormMouseUp(TMouseButton, TShiftState, int, int) {}
void TVelEngine::miUndoMeldClick() {}
void TVelEngine::miUndoAllClick() {}
