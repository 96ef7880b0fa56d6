// Placeholder until the platform lands; its owner replaces this file.
#include "platform/platform.h"
