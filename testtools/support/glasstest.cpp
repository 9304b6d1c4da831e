#include "glasstest.h"
