// The program: one copy per user, the splash, the data module with the settings
// store, then the main window until it closes. Returns the exit code.
#pragma once

#include "app/application.h"

int RunVeltora(TVeltoraApplication& app);
