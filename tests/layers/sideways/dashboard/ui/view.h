#pragma once
#include "browser/ui/grid.h"
