#include "aeroglss.h"
