#pragma once
#include "browser/ui/card.h"
