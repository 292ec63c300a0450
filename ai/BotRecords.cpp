#include "ai/BotRecords.h"
