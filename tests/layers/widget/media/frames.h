#pragma once
#include "media/ui/picture.h"
