#pragma once
#include "dashboard/ui/row.h"
