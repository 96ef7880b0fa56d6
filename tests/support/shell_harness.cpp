// Placeholder until the harness lands; its owner replaces this file.
#include "support/shell_harness.h"
