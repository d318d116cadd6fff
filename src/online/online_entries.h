// The entries of the online module, also linked straight into test programs.
#pragma once

#include "support/online_module.h"

const TOnlineEntries& LinkedOnlineEntries();
