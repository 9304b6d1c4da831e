#include "aerosubc.h"
